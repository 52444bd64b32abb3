#pragma once

// own
#include "platform/speech.h"
// std
#include <cstdint>
#include <string>
#include <vector>

// Reads the board aloud, for a child who does not read yet or reads slowly: the prompt when a
// turn starts followed by the question and the answer of the aimed target, and the question
// and the answer of a target whenever the aim moves to it. Each reading cuts off the one before,
// so what is heard is always the target aimed at now. Each text is read in its own language
// (an English word in English, its Russian answer in Russian). Silent while the player's option
// "Озвучка" is off.
class TSpeechPrompter
{
public:
    // A target position that is not one (no target aimed at).
    static constexpr int32_t NoTarget = -1;

    explicit TSpeechPrompter(platform::Speaker &ASpeaker);

    // The player's option "Озвучка". Turning it off cuts off the reading.
    void SetEnabled(bool AEnabled);
    bool Enabled() const { return FEnabled; }

    // A turn begins with the aim on ATarget (0 to 4) whose pair is AQuestion and AAnswer: reads
    // APrompt, then the pair.
    void TurnStarted(const std::string &APrompt, int32_t ATarget, const std::string &AQuestion,
                     const std::string &AAnswer);
    // The aim is on ATarget: reads its pair, unless it is the target read last. A blank target
    // only cuts off the reading.
    void AimMoved(int32_t ATarget, const std::string &AQuestion, const std::string &AAnswer);
    // The turn stops (a shot, the end of the search time, a pause, the end of the game): cuts
    // off the reading. The next aim reads its target, also the one read last.
    void Silence();

    // The target read last, or NoTarget.
    int32_t Target() const { return FTarget; }

private:
    static std::vector<platform::Utterance> Pair(const std::string &AQuestion, const std::string &AAnswer);

    platform::Speaker &FSpeaker;
    bool FEnabled = false;
    int32_t FTarget = NoTarget;
};
