// Numbered faces must never be mistaken for one another.

#include <gtest/gtest.h>

#include <set>

#include "content/FallbackFace.h"
#include "engine/Picture.h"

namespace {

TEST(FallbackFace, EveryNumberLooksClearlyDifferentFromEveryOther) {
    std::vector<std::shared_ptr<engine::Picture>> faces;
    for (int n = 1; n <= 32; ++n) faces.push_back(makeFallbackFace(n));
    const std::size_t pixels = 290 * 290;
    for (std::size_t a = 0; a < faces.size(); ++a) {
        ASSERT_EQ(faces[a]->width(), 290);
        ASSERT_EQ(faces[a]->height(), 290);
        for (std::size_t b = a + 1; b < faces.size(); ++b) {
            std::size_t differing = 0;
            const auto pa = faces[a]->rgba(), pb = faces[b]->rgba();
            for (std::size_t p = 0; p < pixels; ++p) {
                const int diff = std::abs(pa[p * 4] - pb[p * 4]) + std::abs(pa[p * 4 + 1] - pb[p * 4 + 1]) +
                                 std::abs(pa[p * 4 + 2] - pb[p * 4 + 2]);
                if (diff > 60) ++differing;
            }
            // Colour or pattern differs over a good part of the face, and the number too.
            EXPECT_GT(differing, pixels / 8) << "faces " << a + 1 << " and " << b + 1;
        }
    }
    std::set<int> ids;
    for (const auto& face : faces) ids.insert(face->id());
    EXPECT_EQ(ids.size(), faces.size()) << "each face is a picture of its own";
}

}  // namespace
