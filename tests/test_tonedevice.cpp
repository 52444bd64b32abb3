// The SDL tone device, heard through SDL's "disk" audio driver: the driver writes every sample
// the device plays to a file, paced like a real card, so the tones can be measured afterwards.
// These tests wait in real time for the tones they play.

// own
#include "platform/sdltonedevice.h"
// Qt
#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>
// third-party
#include <SDL_audio.h>
#include <gtest/gtest.h>
// std
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using platform::SdlToneDevice;
using platform::SdlToneOptions;
using platform::ToneDevice;

namespace {

void waitMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One call to the device and the wait after it: a tone, or a stop when frequency is 0.
struct Step {
    uint16_t frequency;
    int milliseconds;
};

// What the disk driver wrote, and where the calls fell.
//
// The disk driver keeps time by sleeping one buffer's length after each buffer; on a busy
// machine it falls behind the real clock and never catches up. So the lengths are checked
// against the card's own clock: the frames it had taken when each call was made. On an idle
// machine that clock follows the real one (each tone test records both as properties).
struct Recording {
    std::vector<float> samples;
    int rate = 0;
    // For each step and for the final stop: the card's frame count and the real time in ms
    // since the first call, taken just before the call.
    std::vector<uint64_t> callFrames;
    std::vector<double> callMs;

    // The card's time from call i to call i + 1.
    double stepMs(size_t i) const { return ms(callFrames[i + 1] - callFrames[i]); }

    double ms(size_t frames) const { return 1000.0 * static_cast<double>(frames) / rate; }
    size_t frames(double milliseconds) const { return static_cast<size_t>(milliseconds * rate / 1000.0); }
};

// A stretch of sound between silences: samples [begin, end).
struct Span {
    size_t begin = 0;
    size_t end = 0;
};

// Below this a sample counts as silent.
constexpr float silenceLevel = 1e-4f;

// The sounding stretches. A square wave passes zero for a sample or two at each edge, so only
// a silence of at least 2 ms separates two stretches.
std::vector<Span> soundSpans(const Recording &recording)
{
    const std::vector<float> &s = recording.samples;
    const size_t minGap = recording.frames(2.0);
    std::vector<Span> spans;
    size_t i = 0;
    while (i < s.size()) {
        if (std::fabs(s[i]) < silenceLevel) {
            ++i;
            continue;
        }
        Span span{i, i + 1};
        size_t quiet = 0;
        for (size_t j = i + 1; j < s.size() && quiet < minGap; ++j) {
            if (std::fabs(s[j]) < silenceLevel) {
                ++quiet;
            } else {
                quiet = 0;
                span.end = j + 1;
            }
        }
        spans.push_back(span);
        i = span.end + quiet;
    }
    return spans;
}

enum class Crossing { Upward, Either };

// The times, in samples, at which the signal crosses zero within [begin, end), each placed
// between its two samples by linear interpolation.
std::vector<double> zeroCrossings(const Recording &recording, size_t begin, size_t end, Crossing which)
{
    const std::vector<float> &s = recording.samples;
    std::vector<double> crossings;
    for (size_t i = std::max<size_t>(begin, 1); i < end && i < s.size(); ++i) {
        const bool upward = s[i - 1] < 0.0f && s[i] >= 0.0f;
        const bool downward = s[i - 1] >= 0.0f && s[i] < 0.0f;
        if (upward || (which == Crossing::Either && downward))
            crossings.push_back(static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]));
    }
    return crossings;
}

// The frequency of the fundamental over samples [begin, end): whole periods between the first
// and the last upward zero crossing. The band-limited square crosses zero where its fundamental
// does. 0 when there are fewer than two crossings.
double measuredFrequency(const Recording &recording, size_t begin, size_t end)
{
    const std::vector<double> crossings = zeroCrossings(recording, begin, end, Crossing::Upward);
    if (crossings.size() < 2)
        return 0.0;
    return static_cast<double>(crossings.size() - 1) * recording.rate / (crossings.back() - crossings.front());
}

// The longest run of samples below level in [begin, end).
size_t longestRunBelow(const Recording &recording, size_t begin, size_t end, float level)
{
    size_t longest = 0;
    size_t run = 0;
    for (size_t i = begin; i < end; ++i) {
        run = std::fabs(recording.samples[i]) < level ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

float peak(const Recording &recording, size_t begin, size_t end)
{
    float level = 0.0f;
    for (size_t i = begin; i < end; ++i)
        level = std::max(level, std::fabs(recording.samples[i]));
    return level;
}

// Each test opens its own device on the disk driver, writing to a fresh file.
class DiskToneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.path().toStdString() + "/tones.raw";
        qputenv("SDL_DISKAUDIOFILE", QByteArray::fromStdString(path));
    }
    void TearDown() override { qunsetenv("SDL_DISKAUDIOFILE"); }

    // Opens a device, lets it run in silence for a moment, plays the steps and stops, lets the
    // last tone fade out, closes the device and reads back what it played.
    Recording record(const std::vector<Step> &steps)
    {
        Recording recording;
        uint16_t format = 0;
        {
            SdlToneOptions options;
            options.driver = "disk";
            // The disk driver sleeps a whole number of milliseconds per buffer: a buffer of
            // exactly 10 ms keeps its clock in step with the real one.
            options.sampleRate = 48000;
            options.bufferFrames = 480;
            SdlToneDevice device(options);
            if (!device.isOpen()) {
                ADD_FAILURE() << "the disk audio driver did not open";
                return recording;
            }
            recording.rate = device.sampleRate();
            format = device.format();
            waitMs(30);
            const auto start = std::chrono::steady_clock::now();
            for (const Step &step : steps) {
                recording.callFrames.push_back(device.framesPlayed());
                recording.callMs.push_back(msSince(start));
                if (step.frequency != 0)
                    device.startTone(step.frequency);
                else
                    device.stopTone();
                waitMs(step.milliseconds);
            }
            recording.callFrames.push_back(device.framesPlayed());
            recording.callMs.push_back(msSince(start));
            device.stopTone();
            waitMs(40);
        }

        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (format == AUDIO_F32SYS) {
            recording.samples.resize(bytes.size() / sizeof(float));
            std::memcpy(recording.samples.data(), bytes.data(), recording.samples.size() * sizeof(float));
        } else if (format == AUDIO_S16SYS) {
            std::vector<int16_t> raw(bytes.size() / sizeof(int16_t));
            std::memcpy(raw.data(), bytes.data(), raw.size() * sizeof(int16_t));
            for (int16_t sample : raw)
                recording.samples.push_back(sample / 32768.0f);
        } else {
            ADD_FAILURE() << "unexpected sample format 0x" << std::hex << format;
        }
        return recording;
    }

    QTemporaryDir dir;
    std::string path;
};

void PrintTo(const Step &step, std::ostream *os)
{
    *os << step.frequency << " Hz for " << step.milliseconds << " ms";
}

class SingleToneTest : public DiskToneTest, public ::testing::WithParamInterface<Step>
{
};

TEST_P(SingleToneTest, HasTheAskedPitchLengthAndLevel)
{
    const Step tone = GetParam();
    const Recording recording = record({tone});
    ASSERT_EQ(recording.callFrames.size(), 2u);
    const std::vector<Span> spans = soundSpans(recording);
    ASSERT_EQ(spans.size(), 1u);
    const Span span = spans.front();

    // The tone sounds from its start until its stop, then fades out over the ramp. A call is
    // heard from the next buffer the card takes: within one buffer (10 ms) of the count.
    const double length = recording.ms(span.end - span.begin) - SdlToneDevice::rampMilliseconds;
    EXPECT_NEAR(length, recording.stepMs(0), 12.0);

    // Measured away from the fades.
    const size_t ramp = recording.frames(SdlToneDevice::rampMilliseconds + 1.0);
    const double frequency = measuredFrequency(recording, span.begin + ramp, span.end - ramp);
    EXPECT_NEAR(frequency, tone.frequency, 0.02 * tone.frequency);

    const float level = peak(recording, span.begin, span.end);
    EXPECT_GT(level, 0.8f * SdlToneDevice::peakLevel);
    EXPECT_LT(level, 1.2f * SdlToneDevice::peakLevel);

    // Faded in and out, not switched: the first and last half millisecond stay quiet.
    const size_t edge = recording.frames(0.5);
    EXPECT_LT(peak(recording, span.begin, span.begin + edge), 0.25f * SdlToneDevice::peakLevel);
    EXPECT_LT(peak(recording, span.end - edge, span.end), 0.25f * SdlToneDevice::peakLevel);

    RecordProperty("measuredFrequency", std::to_string(frequency));
    RecordProperty("measuredMilliseconds", std::to_string(length));
    RecordProperty("playedMillisecondsCard", std::to_string(recording.stepMs(0)));
    RecordProperty("playedMillisecondsReal", std::to_string(recording.callMs[1] - recording.callMs[0]));
}

INSTANTIATE_TEST_SUITE_P(Tones, SingleToneTest,
                         ::testing::Values(Step{30, 200}, Step{100, 150}, Step{440, 150}, Step{1500, 150}));

// A new pitch follows the old one without a gap; a stop is a silence and the device plays again
// after it. 630 Hz fits no whole number of periods into the device's 10 ms buffers, so the pitch
// changes in the middle of a period.
TEST_F(DiskToneTest, PitchChangesWithoutGapAndStopsInBetween)
{
    const Recording recording = record({{630, 150}, {210, 150}, {0, 60}, {300, 100}});
    ASSERT_EQ(recording.callFrames.size(), 5u);
    const std::vector<Span> spans = soundSpans(recording);
    ASSERT_EQ(spans.size(), 2u);
    const Span joined = spans[0];
    const Span after = spans[1];

    const double ramp = SdlToneDevice::rampMilliseconds;
    EXPECT_NEAR(recording.ms(joined.end - joined.begin) - ramp, recording.stepMs(0) + recording.stepMs(1), 12.0);
    EXPECT_NEAR(recording.ms(after.begin - joined.end) + ramp, recording.stepMs(2), 12.0);
    EXPECT_NEAR(recording.ms(after.end - after.begin) - ramp, recording.stepMs(3), 12.0);

    // Between the fades the level never drops for longer than a square wave's edge.
    const size_t fade = recording.frames(ramp + 1.0);
    EXPECT_LE(longestRunBelow(recording, joined.begin + fade, joined.end - fade, 0.05f), 2u);

    // The phase runs on across the change: every half period lies between the two tones' half
    // periods. A restarted wave would cut one short or draw one out.
    const std::vector<double> crossings =
        zeroCrossings(recording, joined.begin + fade, joined.end - fade, Crossing::Either);
    ASSERT_GE(crossings.size(), 2u);
    const double shortest = 0.95 * recording.rate / (2 * 630.0);
    const double longest = 1.05 * recording.rate / (2 * 210.0);
    for (size_t i = 1; i < crossings.size(); ++i) {
        const double halfPeriod = crossings[i] - crossings[i - 1];
        EXPECT_GE(halfPeriod, shortest) << "at sample " << crossings[i];
        EXPECT_LE(halfPeriod, longest) << "at sample " << crossings[i];
    }

    const size_t early = recording.frames(10.0);
    const size_t late = recording.frames(110.0);
    EXPECT_NEAR(measuredFrequency(recording, joined.begin + early, joined.begin + late), 630.0, 12.6);
    EXPECT_NEAR(measuredFrequency(recording, joined.end - late, joined.end - early), 210.0, 4.2);
    EXPECT_NEAR(measuredFrequency(recording, after.begin + early, after.end - early), 300.0, 6.0);
}

// Collects the messages Qt logs while it exists.
class LogCapture
{
public:
    LogCapture()
    {
        messages().clear();
        previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(previous); }

    static int warnings(const char *category)
    {
        int count = 0;
        for (const auto &message : messages())
            count += message.first == QtWarningMsg && message.second == category;
        return count;
    }

private:
    static std::vector<std::pair<QtMsgType, std::string>> &messages()
    {
        static std::vector<std::pair<QtMsgType, std::string>> list;
        return list;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &)
    {
        messages().emplace_back(type, context.category ? context.category : "");
    }

    QtMessageHandler previous = nullptr;
};

TEST(SilentToneDeviceTest, DeviceWithoutCardIsSilentAndWarnsOnce)
{
    LogCapture log;
    SdlToneOptions options;
    options.driver = "no-such-driver";
    SdlToneDevice device(options);
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.sampleRate(), 0);
    device.startTone(440);
    device.startTone(880);
    device.stopTone();
    device.stopTone();
    EXPECT_EQ(LogCapture::warnings("quillomar.sound"), 1);
}

// A device that counts what it is asked to do.
class CountingToneDevice : public ToneDevice
{
public:
    void startTone(uint16_t) override { ++starts; }
    void stopTone() override { ++stops; }
    int starts = 0;
    int stops = 0;
};

// The program's device opens the card once, when it is first asked for, and keeps it (here: no
// card, so one warning for the program's whole life). A device installed in its place takes
// every call until it is removed; then the calls go to the same card again, not reopened.
TEST(SilentToneDeviceTest, ProgramDeviceOpensOnceOnFirstUseAndAnInstalledOneTakesItsCalls)
{
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    LogCapture log;
    const auto play = [] {
        ToneDevice::current().startTone(440);
        ToneDevice::current().startTone(880);
        ToneDevice::current().stopTone();
    };
    ToneDevice &card = ToneDevice::current();
    EXPECT_EQ(LogCapture::warnings("quillomar.sound"), 1) << "opened on first use and found no card";
    play();
    play();
    EXPECT_EQ(LogCapture::warnings("quillomar.sound"), 1) << "opened once, not for every tone";

    CountingToneDevice installed;
    ToneDevice::setCurrent(&installed);
    play();
    EXPECT_EQ(installed.starts, 2);
    EXPECT_EQ(installed.stops, 1);

    ToneDevice::setCurrent(nullptr);
    play();
    EXPECT_EQ(installed.starts, 2) << "a removed device hears nothing more";
    EXPECT_EQ(installed.stops, 1);
    EXPECT_EQ(&ToneDevice::current(), &card);
    EXPECT_EQ(LogCapture::warnings("quillomar.sound"), 1) << "the card comes back without opening again";
    qunsetenv("SDL_AUDIODRIVER");
}

} // namespace
