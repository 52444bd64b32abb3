// own
#include "recordingspeaker.h"

namespace testdata {

RecordingSpeaker::RecordingSpeaker()
{
    platform::Speaker::setCurrent(this);
}

RecordingSpeaker::~RecordingSpeaker()
{
    platform::Speaker::setCurrent(nullptr);
}

void RecordingSpeaker::say(const std::vector<platform::Utterance> &parts)
{
    if (!m_available)
        return;
    std::vector<platform::Utterance> heard;
    for (const platform::Utterance &part : parts) {
        if (!part.text.trimmed().isEmpty())
            heard.push_back(part);
    }
    // Nothing to read is a stop, as the speech service's speaker has it.
    if (heard.empty()) {
        stop();
        return;
    }
    readings.push_back({heard, reading});
    reading = true;
}

void RecordingSpeaker::stop()
{
    ++stops;
    stopsCuttingOff += reading ? 1 : 0;
    reading = false;
}

void RecordingSpeaker::loseVoice(const QString &message)
{
    m_available = false;
    reading = false;
    notice(message);
}

std::vector<platform::Utterance> RecordingSpeaker::parts() const
{
    std::vector<platform::Utterance> all;
    for (const Reading &r : readings)
        all.insert(all.end(), r.parts.begin(), r.parts.end());
    return all;
}

} // namespace testdata
