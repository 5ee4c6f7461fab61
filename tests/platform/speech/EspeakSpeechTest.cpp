// The espeak-ng voice on its worker: it really speaks (to nowhere here, where no audio
// device is), never holds up the caller, and ends cleanly with texts still waiting.

#include "platform/speech/EspeakSpeech.h"

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/Log.h"

namespace {

// Waits for the worker, with a generous limit so that a stuck voice fails instead of hanging.
bool becomesIdle(const platform::EspeakSpeech& speech) {
    for (int i = 0; i < 2000; ++i) {
        if (speech.idle()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(EspeakSpeech, ATextBecomesSoundOnTheWorker) {
    engine::Log log;
    platform::EspeakSpeech speech(platform::EspeakSpeech::Output::Nowhere, log);
    ASSERT_TRUE(becomesIdle(speech));
    EXPECT_EQ(speech.samplesMade(), 0u);
    speech.say("");
    speech.say("elephant");
    ASSERT_TRUE(becomesIdle(speech));
    const std::size_t afterOne = speech.samplesMade();
    // espeak-ng speaks at 22 050 samples a second: a word is a good part of a second.
    EXPECT_GT(afterOne, 2000u);
    speech.say("giraffe and turtle");
    ASSERT_TRUE(becomesIdle(speech));
    EXPECT_GT(speech.samplesMade(), afterOne);
}

TEST(EspeakSpeech, KeepsOnlyItsNewestWaitingTextsAndEndsWithSomeStillWaiting) {
    const std::string sentence = "a rather long sentence that takes the voice some time to say";
    engine::Log log;
    platform::EspeakSpeech speech(platform::EspeakSpeech::Output::Nowhere, log);
    speech.say(sentence);
    ASSERT_TRUE(becomesIdle(speech));
    const std::size_t once = speech.samplesMade();
    ASSERT_GT(once, 0u);

    // Twenty at once: the one being said and the newest few waiting are spoken, the rest dropped.
    for (int i = 0; i < 20; ++i) speech.say(sentence);
    ASSERT_TRUE(becomesIdle(speech));
    const std::size_t spoken = speech.samplesMade() - once;
    EXPECT_GE(spoken, once);
    // A sentence said again is not always the same length to the sample (a few hundred more
    // were seen under emulation), so the bound has half a sentence to spare: a fifth one said
    // still fails it.
    EXPECT_LE(spoken, (platform::EspeakSpeech::kMostWaiting + 1) * once + once / 2);

    // And it ends with texts still waiting, without saying them.
    for (int i = 0; i < 20; ++i) speech.say(sentence);
}

}  // namespace
