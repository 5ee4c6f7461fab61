#pragma once
// Speech through the espeak-ng library, on a worker thread. Out loud through espeak's own
// audio output; where there is no audio device (the headless backend, CI) the voice still
// runs and its sound goes nowhere, so a missing device is never an error the player sees.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/speech/Speech.h"

namespace engine {
class Log;
}

namespace platform {

class EspeakSpeech : public Speech {
public:
    enum class Output {
        Device,   ///< the machine's audio device, or nowhere when it cannot be opened
        Nowhere,  ///< made and dropped: for runs that have no audio device by design
    };
    /// Texts waiting beyond this many are dropped, oldest first.
    static constexpr std::size_t kMostWaiting = 3;

    /// The voice starts on its worker; `log` must outlive this object.
    EspeakSpeech(Output output, engine::Log& log);
    /// Stops after the text being said now; the waiting ones are dropped.
    ~EspeakSpeech() override;
    EspeakSpeech(const EspeakSpeech&) = delete;
    EspeakSpeech& operator=(const EspeakSpeech&) = delete;

    void say(std::string text) override;
    void setLanguage(std::string language) override;

    /// Nothing waiting and nothing being said. Any thread.
    bool idle() const;
    /// Audio samples the voice has made so far (counted only when they go nowhere). Any thread.
    std::size_t samplesMade() const;

private:
    void run();
    bool open();

    Output output_;
    engine::Log& log_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> waiting_;
    std::string language_ = "en";  // asked for; the worker takes it up before its next text
    bool busy_ = false;
    bool stopping_ = false;
    std::size_t samples_ = 0;
    std::thread worker_;
};

}  // namespace platform
