#pragma once
// The name of an object inside a bucket, such as "Images/7.png", checked so that it can be
// joined to a folder or appended to a URL without leaving the bucket: no "." or ".."
// segments, no empty segments, no NUL. Other characters are kept as they are and are
// percent-encoded where the name becomes part of a URL.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class ObjectPath {
public:
    /// The checked path, or nullopt with the reason in *why. One leading "/" is dropped, so the
    /// path part of "gs://bucket/Images/7.png" and "Images/7.png" name the same object.
    static std::optional<ObjectPath> parse(std::string_view text, std::string* why = nullptr);

    /// The path as stored, segments joined with "/".
    const std::string& text() const { return text_; }
    /// The path with every byte outside the URL's unreserved characters percent-encoded; "/" kept.
    std::string urlEncoded() const;
    /// Whether the path lies inside the folder `prefix` ("Images/"); if so, *rest is what follows.
    bool isInside(std::string_view prefix, std::string* rest) const;

private:
    explicit ObjectPath(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

/// Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~ and, when `keepSlashes`, "/".
std::string percentEncode(std::string_view text, bool keepSlashes);
/// Undoes percent-encoding; nullopt when a "%" is not followed by two hex digits.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace platform
