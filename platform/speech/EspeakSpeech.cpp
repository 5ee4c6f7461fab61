/*
 * Speaks queued texts one at a time on a worker thread, which makes all the espeak-ng calls
 * itself. say() and setLanguage() just leave work under the mutex, and run() takes it up, one text
 * per turn of its loop. The same mutex guards the busy flag and the published sample count that
 * idle() and samplesMade() read.
 */
#include "platform/speech/EspeakSpeech.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>

#include "engine/Log.h"

namespace platform {

namespace {

// espeak-ng is one voice per process: its callback cannot carry our object, so the one
// live EspeakSpeech counts through this pointer.
std::atomic<std::size_t*> gSampleCounter{nullptr};

int countSamples(short* /*samples*/, int count, espeak_EVENT* /*events*/) {
    if (std::size_t* counter = gSampleCounter.load(); counter && count > 0) *counter += static_cast<std::size_t>(count);
    return 0;  // go on
}

}  // namespace

EspeakSpeech::EspeakSpeech(Output output, engine::Log& log) : output_(output), log_(log) {
    worker_ = std::thread([this] { run(); });
}

EspeakSpeech::~EspeakSpeech() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    // The worker is joined before the members it uses are destroyed, so this waits for a text
    // already being spoken.
    worker_.join();
}

void EspeakSpeech::say(std::string text) {
    if (text.empty()) return;
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(text));
        while (waiting_.size() > kMostWaiting) waiting_.pop_front();
    }
    wake_.notify_one();
}

bool EspeakSpeech::idle() const {
    std::lock_guard lock(mutex_);
    return waiting_.empty() && !busy_;
}

std::size_t EspeakSpeech::samplesMade() const {
    std::lock_guard lock(mutex_);
    return samples_;
}

void EspeakSpeech::setLanguage(std::string language) {
    std::lock_guard lock(mutex_);
    language_ = std::move(language);
}

// Runs on the worker. espeak_Initialize gives the sample rate, so a result of zero or less means
// failure.
bool EspeakSpeech::open() {
    // Out loud first; without a device, synthesised and dropped, so that the rest is the same.
    if (output_ == Output::Device &&
        espeak_Initialize(AUDIO_OUTPUT_SYNCH_PLAYBACK, 0, nullptr, espeakINITIALIZE_DONT_EXIT) > 0) {
        log_.info("speech: speaking through the audio device");
    } else {
        if (output_ == Output::Device) {
            log_.info("speech: no audio device could be opened; the game speaks to nowhere");
            espeak_Terminate();
        }
        if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) <= 0) {
            log_.warning("speech: the espeak-ng voice could not start; the game stays silent");
            return false;
        }
        // Set just for the silent mode, which is why samplesMade() stays at 0 while the device
        // speaks.
        espeak_SetSynthCallback(countSamples);
    }
    if (espeak_SetVoiceByName("en") != EE_OK) log_.warning("speech: no English voice; espeak-ng's default speaks");
    return true;
}

void EspeakSpeech::run() {
    const bool ready = open();
    std::size_t counted = 0;
    gSampleCounter = &counted;
    std::string voice = "en";
    for (;;) {
        std::string text;
        std::string language;
        {
            std::unique_lock lock(mutex_);
            // Publishing the count and clearing busy_ under one lock means that whoever sees
            // idle() return true also finds the finished text counted.
            samples_ = counted;
            busy_ = false;
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_) break;
            language = language_;
            text = std::move(waiting_.front());
            waiting_.pop_front();
            busy_ = true;
        }
        // Without a voice the texts are still taken and dropped, so idle() becomes true again.
        if (!ready) continue;
        if (language != voice) {
            if (espeak_SetVoiceByName(language.c_str()) == EE_OK) {
                voice = language;
            } else {
                log_.warning("speech: no voice for the language {}; the voice in use speaks", engine::quote(language));
                // After a failure `voice` names the language asked for, not the one heard. Going
                // from "en" to an unknown "xx" warns once, and a later return to "en" still
                // differs and sets the voice again.
                voice = language;  // said once; the voice in use goes on
            }
        }
        // A voice that fails on one text (a device gone meanwhile) just goes on to the next.
        const espeak_ERROR result =
            espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        if (result != EE_OK)
            log_.info("speech: a text could not be said (espeak-ng error {})", static_cast<int>(result));
    }
    // Cleared before `counted` goes out of scope, so the callback cannot reach a dead local.
    gSampleCounter = nullptr;
    if (ready) espeak_Terminate();
}

}  // namespace platform
