#pragma once

// own
#include "platform/speech.h"
// std
#include <vector>

namespace testdata {

// One say() as the speaker got it, and whether it cut off a reading still going on.
struct Reading {
    std::vector<platform::Utterance> parts;
    bool cutOff = false;
};

// A speaker that writes down what it is asked to read; installed as the game's speaker for the
// life of the object. A reading goes on from its say() until the test finishes it (as the
// speech service does when it has read the last part) or a say() or stop() cuts it off.
class RecordingSpeaker : public platform::Speaker
{
public:
    RecordingSpeaker();
    ~RecordingSpeaker() override;

    using Speaker::say;
    void say(const std::vector<platform::Utterance> &parts) override;
    void stop() override;
    bool available() const override { return m_available; }

    // The service has read the last part of the reading.
    void finishReading() { reading = false; }
    // The speaker finds it has no voice: from now on it reads nothing, and gives the notice.
    void loseVoice(const QString &message);

    // Every part asked for, in order, over all readings.
    std::vector<platform::Utterance> parts() const;

    std::vector<Reading> readings;
    // stop() calls, and how many of them cut off a reading.
    int stops = 0;
    int stopsCuttingOff = 0;
    // Whether a reading goes on.
    bool reading = false;

private:
    bool m_available = true;
};

} // namespace testdata
