// Sound handles in test mode: decoding each format, loop seams, volume, play
// state over virtual time, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "allocation_ceiling.h"
#include "core/log.h"
#include "decode.h"
#include "kit/kit.h"
#include "kit/test_audio.h"
#include "kit/test_hook.h"
#include "lifecycle.h"
#include "media_fixtures.h"
#include "read_counter.h"

namespace {

namespace mf = media_fixtures;
using mf::Bytes;

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::test::EnableTestMode();
    ASSERT_TRUE(kit::StartAudio());
    SetSoundLoadMode(2);
  }
  void TearDown() override {
    kit::EndAudio();
    SetSoundLoadMode(0);
  }

  std::string Put(const std::string& name, const Bytes& bytes) {
    const auto path = dir_.path() / name;
    EXPECT_TRUE(mf::WriteBytes(path, bytes));
    return path.string();
  }
  int Load(const std::string& name, const Bytes& bytes) { return LoadSoundFile(Put(name, bytes).c_str(), 3, -1); }

  // Left channel of the next `frames` mixed frames.
  static std::vector<int> Left(int frames) {
    const auto out = kit::test::PullAudio(frames);
    std::vector<int> left(frames);
    for (int i = 0; i < frames; ++i) left[i] = out[2 * i];
    return left;
  }
  static double Rms(const std::vector<int>& s) {
    double sum = 0;
    for (int v : s) sum += double(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / s.size());
  }

  mf::ScratchDir dir_{"sound"};
};

TEST_F(SoundTest, EveryFormatDecodesPlaysAndEnds) {
  const int rate = 44100, frames = 22050;
  const auto tone = mf::TonePcm(frames, 2, rate, 441.0, 0.5);
  const struct {
    const char* name;
    Bytes bytes;
  } files[] = {
      {"a.wav", mf::MakeWav(tone, 2, rate)},
      {"a.ogg", mf::MakeOggVorbis(tone, 2, rate)},
      {"a.opus", mf::MakeOggOpus(tone, 2, rate)},
      {"a.mp3", mf::MakeMp3(tone, 2, rate)},
  };
  for (int mode : {0, 2}) {
    SetSoundLoadMode(mode);
    for (const auto& f : files) {
      SCOPED_TRACE(std::string(f.name) + " mode " + std::to_string(mode));
      ASSERT_FALSE(f.bytes.empty());
      const int h = Load(f.name, f.bytes);
      ASSERT_GT(h, 0);
      EXPECT_EQ(GetSoundHandlePlayState(h), 0);
      ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
      EXPECT_EQ(GetSoundHandlePlayState(h), 1);
      const auto body = Left(frames - 4000);
      // A 0.5 amplitude sine has an RMS near 11585.
      EXPECT_NEAR(Rms(std::vector<int>(body.begin() + 3000, body.end())), 11585, 800);
      Left(8000);   // past the end (codec padding included)
      EXPECT_EQ(GetSoundHandlePlayState(h), 0);
      EXPECT_EQ(Rms(Left(1000)), 0.0);
      EXPECT_EQ(DeleteKitHandle(h, 0), 0);
      EXPECT_EQ(GetSoundHandlePlayState(h), -1);
    }
  }
}

TEST_F(SoundTest, WaveOutputIsSampleExactAndEndsOnTime) {
  const int h = Load("c.wav", mf::MakeWav(mf::CounterPcm(5000, 2), 2, 44100));
  ASSERT_GT(h, 0);
  PlaySoundHandle(h, 1, 1);
  const auto out = kit::test::PullAudio(5000);
  for (int f = 0; f < 5000; ++f) {
    ASSERT_EQ(out[2 * f], mf::CounterSample(f, 0)) << f;
    ASSERT_EQ(out[2 * f + 1], mf::CounterSample(f, 1)) << f;
  }
  EXPECT_EQ(GetSoundHandlePlayState(h), 1);   // the last frame is out; the voice ends on the next one
  kit::test::PullAudio(1);
  EXPECT_EQ(GetSoundHandlePlayState(h), 0);
}

// Expects the left channel to run frames 0..end, then start..end repeatedly.
void ExpectLoopedCounter(const std::vector<int>& left, int start, int end) {
  for (int i = 0, f = 0; i < static_cast<int>(left.size()); ++i) {
    ASSERT_EQ(left[i], mf::CounterSample(f, 0)) << "output frame " << i;
    if (++f == end) f = start;
  }
}

TEST_F(SoundTest, LoopSeamIsSampleExactFromEverySource) {
  const auto pcm = mf::CounterPcm(6000, 2);
  // Loop text beside the sound (streamed).
  Put("t_loop.txt", Bytes{'L', 'O', 'O', 'P', 'S', 'T', 'A', 'R', 'T', '=', '1', '0', '0', '0', '\n',
                          'L', 'O', 'O', 'P', 'E', 'N', 'D', '=', '3', '0', '0', '0'});
  const int text = Load("t.wav", mf::MakeWav(pcm, 2, 44100));
  // The file's own sampler loop.
  const int sampler = Load("s.wav", mf::MakeWav(pcm, 2, 44100, 1000, 3000));
  // A range set on a sound decoded whole.
  SetSoundLoadMode(0);
  const int whole = Load("w.wav", mf::MakeWav(pcm, 2, 44100));
  ASSERT_EQ(SetSoundLoopSamplePositions(1000, 3000, whole), 0);
  for (int h : {text, sampler, whole}) {
    ASSERT_GT(h, 0);
    PlaySoundHandle(h, 3, 1);
    ExpectLoopedCounter(Left(3000 + 2000 * 40), 1000, 3000);
    EXPECT_EQ(GetSoundHandlePlayState(h), 1);
    StopSoundHandle(h);
  }
}

TEST_F(SoundTest, LoopWithoutPointsRepeatsTheWholeSound) {
  for (int mode : {0, 2}) {
    SetSoundLoadMode(mode);
    const int h = Load("n" + std::to_string(mode) + ".wav", mf::MakeWav(mf::CounterPcm(3000, 1), 1, 44100));
    PlaySoundHandle(h, 3, 1);
    ExpectLoopedCounter(Left(3000 * 5 + 17), 0, 3000);
    StopSoundHandle(h);
  }
}

TEST_F(SoundTest, AbsurdLoopRangesFallBackToTheWholeSound) {
  const auto pcm = mf::CounterPcm(2000, 1);
  Put("far_loop.txt", Bytes{'L', 'O', 'O', 'P', 'S', 'T', 'A', 'R', 'T', '=', '9', '0', '0', '0', '\n',
                            'L', 'O', 'O', 'P', 'E', 'N', 'D', '=', '9', '9', '0', '0', '0'});
  const int past = Load("far.wav", mf::MakeWav(pcm, 1, 44100));
  PlaySoundHandle(past, 3, 1);
  ExpectLoopedCounter(Left(7000), 0, 2000);
  StopSoundHandle(past);
  // An end beyond the sound is cut to its end.
  const int longEnd = Load("long.wav", mf::MakeWav(pcm, 1, 44100, 500, 500000));
  PlaySoundHandle(longEnd, 3, 1);
  ExpectLoopedCounter(Left(7000), 500, 2000);
  EXPECT_EQ(SetSoundLoopSamplePositions(50, 10, longEnd), -1);
  EXPECT_EQ(SetSoundLoopSamplePositions(-5, 10, longEnd), -1);
}

TEST_F(SoundTest, VorbisLoopTagsLoopAtTheExactSample) {
  const auto tone = mf::TonePcm(20000, 1, 44100, 330.0, 0.4);
  const Bytes ogg = mf::MakeOggVorbis(tone, 1, 44100, {"LOOPSTART=4410", "LOOPLENGTH=8820"});
  // Reference: the decoder's own output.
  auto image = std::make_shared<const std::vector<std::uint8_t>>(ogg);
  auto dec = kit::OpenAudioDecoder(image, nullptr);
  ASSERT_TRUE(dec);
  std::vector<std::int16_t> ref(20000);
  ASSERT_EQ(dec->Read(ref.data(), 20000), 20000);
  const int h = Load("tag.ogg", ogg);
  PlaySoundHandle(h, 3, 1);
  const auto left = Left(13230 + 8820 * 2 + 100);
  for (int i = 0, f = 0; i < static_cast<int>(left.size()); ++i) {
    ASSERT_NEAR(left[i], ref[f], 1) << "output frame " << i;
    if (++f == 13230) f = 4410;
  }
}

TEST_F(SoundTest, VolumeScalesLinearly) {
  const auto pcm = mf::CounterPcm(1000, 2);
  for (int volume : {255, 128, 1, 0, 300, -4}) {
    const int h = Load("v.wav", mf::MakeWav(pcm, 2, 44100));
    ASSERT_EQ(SetSoundHandleVolume(volume, h), 0);
    PlaySoundHandle(h, 1, 1);
    const auto out = kit::test::PullAudio(1000);
    const double gain = std::clamp(volume, 0, 255) / 255.0;
    for (int i = 0; i < 2000; i += 37) EXPECT_NEAR(out[i], pcm[i] * gain, 0.51) << volume;
    DeleteKitHandle(h, 0);
  }
}

TEST_F(SoundTest, VoicesMixAndClip) {
  const auto loud = mf::TonePcm(4410, 1, 44100, 100, 0.9);
  const int a = Load("a.wav", mf::MakeWav(loud, 1, 44100));
  const int b = Load("b.wav", mf::MakeWav(loud, 1, 44100));
  PlaySoundHandle(a, 1, 1);
  PlaySoundHandle(b, 1, 1);
  const auto out = kit::test::PullAudio(4410);
  for (int f = 0; f < 4410; f += 13)
    EXPECT_EQ(out[2 * f], std::clamp(2 * loud[f], -32768, 32767)) << f;
}

TEST_F(SoundTest, PlayStateFollowsTheVirtualClock) {
  const int h = Load("half.wav", mf::MakeWav(mf::TonePcm(22050, 2, 44100, 200), 2, 44100));   // 500 ms
  PlaySoundHandle(h, 1, 1);
  kit::test::AdvanceClock(450);
  EXPECT_EQ(GetSoundHandlePlayState(h), 1);
  kit::test::AdvanceClock(100);
  EXPECT_EQ(GetSoundHandlePlayState(h), 0);

  PlaySoundHandle(h, 3, 1);   // looped: keeps playing
  kit::test::AdvanceClock(5000);
  EXPECT_EQ(GetSoundHandlePlayState(h), 1);
  EXPECT_EQ(StopSoundHandle(h), 0);
  EXPECT_EQ(GetSoundHandlePlayState(h), 0);
}

TEST_F(SoundTest, FromStartRestartsAndOtherwiseResumes) {
  for (int mode : {0, 2}) {
    SetSoundLoadMode(mode);
    const int h = Load("r.wav", mf::MakeWav(mf::CounterPcm(8000, 1), 1, 44100));
    PlaySoundHandle(h, 1, 1);
    Left(1500);
    PlaySoundHandle(h, 1, 1);   // restart while playing
    EXPECT_EQ(Left(1)[0], mf::CounterSample(0, 0));
    Left(999);
    StopSoundHandle(h);
    EXPECT_EQ(Rms(Left(300)), 0.0);
    PlaySoundHandle(h, 1, 0);   // resume
    EXPECT_EQ(Left(1)[0], mf::CounterSample(1000, 0));
    PlaySoundHandle(h, 3, 0);   // playing already: goes on, now looped
    EXPECT_EQ(Left(1)[0], mf::CounterSample(1001, 0));
    const auto wrap = Left(8000 - 1002 + 2);   // a streamed sound is decoded to its end by now
    EXPECT_EQ(wrap[8000 - 1002 - 1], mf::CounterSample(7999, 0));
    EXPECT_EQ(wrap[8000 - 1002], mf::CounterSample(0, 0));
    EXPECT_EQ(wrap[8000 - 1002 + 1], mf::CounterSample(1, 0));
    EXPECT_EQ(GetSoundHandlePlayState(h), 1);
    DeleteKitHandle(h, 0);
  }
}

TEST_F(SoundTest, OtherRatesAreResampled) {
  const int h = Load("low.wav", mf::MakeWav(mf::TonePcm(11025, 1, 22050, 441, 0.5), 1, 22050));   // 500 ms
  PlaySoundHandle(h, 1, 1);
  const auto left = Left(22050 - 10);
  EXPECT_EQ(GetSoundHandlePlayState(h), 1);
  // Still a 441 Hz tone: 100 output frames per period.
  int crossings = 0;
  for (std::size_t i = 1; i < left.size(); ++i) crossings += (left[i - 1] < 0) != (left[i] < 0);
  EXPECT_NEAR(crossings, 441, 2);
  EXPECT_NEAR(Rms(left), 11585, 300);
  Left(20);
  EXPECT_EQ(GetSoundHandlePlayState(h), 0);
}

TEST_F(SoundTest, BadInputGivesNoHandleAndInvalidHandlesAreHarmless) {
  const auto tone = mf::TonePcm(8000, 1, 44100, 440);
  const Bytes ogg = mf::MakeOggVorbis(tone, 1, 44100);
  const Bytes wav = mf::MakeWav(tone, 1, 44100);
  Bytes badFormat = wav;
  badFormat[22] = 0;   // zero channels
  const struct {
    const char* name;
    Bytes bytes;
  } refused[] = {
      {"empty.ogg", {}},
      {"tiny.mp3", {0xFF}},
      {"junk.mp3", Bytes(5000, 0x41)},
      {"cut.ogg", Bytes(ogg.begin(), ogg.begin() + 60)},
      {"headonly.wav", Bytes(wav.begin(), wav.begin() + 44)},
      {"badfmt.wav", badFormat},
      {"fake.opus", Bytes{'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0}},
  };
  for (int mode : {0, 2}) {
    SetSoundLoadMode(mode);
    for (const auto& f : refused) EXPECT_EQ(Load(f.name, f.bytes), -1) << f.name;
  }
  EXPECT_EQ(LoadSoundFile((dir_.path() / "missing.ogg").string().c_str(), 3, -1), -1);
  EXPECT_EQ(LoadSoundFile("", 3, -1), -1);
  EXPECT_EQ(LoadSoundFile(nullptr, 3, -1), -1);

  // A cut file plays what it holds; a wrong extension does not matter.
  const int cut = Load("cut.wav", Bytes(wav.begin(), wav.begin() + 44 + 2000));
  ASSERT_GT(cut, 0);
  const int renamed = Load("really_ogg.mp3", ogg);
  ASSERT_GT(renamed, 0);
  PlaySoundHandle(renamed, 1, 1);
  EXPECT_GT(Rms(Left(4000)), 1000);

  for (int h : {-1, 0, 12345, cut + 1000, 0x7FFFFFFF}) {
    EXPECT_EQ(PlaySoundHandle(h, 1, 1), -1);
    EXPECT_EQ(StopSoundHandle(h), -1);
    EXPECT_EQ(SetSoundHandleVolume(100, h), -1);
    EXPECT_EQ(GetSoundHandlePlayState(h), -1);
    EXPECT_EQ(SetSoundLoopSamplePositions(0, 10, h), -1);
  }
  EXPECT_EQ(DeleteKitHandle(cut, 0), 0);
  EXPECT_EQ(DeleteKitHandle(cut, 0), -1);
  EXPECT_EQ(PlaySoundHandle(cut, 1, 1), -1);
}

// The kit's log lines while the object lives.
class LogLines {
 public:
  LogLines() {
    core::SetLogObserver([this](const std::string& line) {
      std::lock_guard<std::mutex> guard(lock_);
      lines_.push_back(line);
    });
  }
  ~LogLines() { core::SetLogObserver(nullptr); }
  // Lines holding every one of the texts.
  int Count(const std::vector<std::string>& texts) {
    std::lock_guard<std::mutex> guard(lock_);
    int n = 0;
    for (const std::string& line : lines_) {
      bool all = true;
      for (const std::string& text : texts) all = all && line.find(text) != std::string::npos;
      n += all;
    }
    return n;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

// Rates, channels and lengths a sound file's header states, at the kit's
// bounds and beyond them, for every decoder, decoded whole and streamed. A
// rate or a channel count beyond the bounds is refused before any room is
// made for it, with a log line that names the file and what it states; at
// the bounds the sound loads and plays. A last page stating a length beyond
// the data (the decoder libraries measure what the pages hold), and the rate
// an Opus head gives for its source, size nothing.
TEST_F(SoundTest, WhatAHeaderStatesBeyondTheBoundsIsRefusedBeforeRoomIsMadeForIt) {
  const int rate = 44100, frames = 4410;
  const auto tone = mf::TonePcm(frames, 2, rate, 441.0, 0.5);
  const Bytes wav = mf::MakeWav(tone, 2, rate);
  const Bytes ogg = mf::MakeOggVorbis(tone, 2, rate);
  const Bytes opus = mf::MakeOggOpus(tone, 2, rate);
  const Bytes mp3 = mf::MakeMp3(tone, 2, rate);
  // An MP3 frame header's rate is an index into a table of 48000 at most:
  // the reserved index 3 is all it can state beyond that.
  Bytes mp3Reserved = mp3;
  std::size_t frameHeader = 0;
  if (mp3.size() > 10 && std::memcmp(mp3.data(), "ID3", 3) == 0)
    frameHeader = 10 + ((mp3[6] << 21) | (mp3[7] << 14) | (mp3[8] << 7) | mp3[9]);
  ASSERT_LT(frameHeader + 2, mp3.size());
  ASSERT_EQ(mp3[frameHeader], 0xFF);
  mp3Reserved[frameHeader + 2] |= 0x0C;
  const auto many = [&](int channels) { return mf::TonePcm(frames, channels, rate, 441.0, 0.5); };

  const struct Row {
    std::string name;
    Bytes bytes;
    const char* refusal;   // in the log line of a refused file; null: it loads
  } rows[] = {
      {"wave-rate-2000000000.wav", mf::WithStatedRate(wav, 2000000000), "2000000000"},
      {"wave-rate-over.wav", mf::WithStatedRate(wav, kMaxSoundRate + 1), "384001"},
      {"wave-rate-under.wav", mf::WithStatedRate(wav, 999), "999"},
      {"wave-rate-bound.wav", mf::WithStatedRate(wav, kMaxSoundRate), nullptr},
      {"wave-9-channels.wav", mf::MakeWav(many(9), 9, rate), "9 channels"},
      {"wave-8-channels.wav", mf::MakeWav(many(8), 8, rate), nullptr},
      {"vorbis-rate-500000000.ogg", mf::WithStatedRate(ogg, 500000000), "500000000"},
      {"vorbis-rate-2000000000.ogg", mf::WithStatedRate(ogg, 2000000000), "2000000000"},
      {"vorbis-rate-4294967295.ogg", mf::WithStatedRate(ogg, 4294967295u), "4294967295"},
      {"vorbis-rate-over.ogg", mf::WithStatedRate(ogg, kMaxSoundRate + 1), "384001"},
      {"vorbis-rate-bound.ogg", mf::WithStatedRate(ogg, kMaxSoundRate), nullptr},
      {"vorbis-9-channels.ogg", mf::MakeOggVorbis(many(9), 9, rate), "9 channels"},
      {"vorbis-8-channels.ogg", mf::MakeOggVorbis(many(8), 8, rate), nullptr},
      {"vorbis-length-max.ogg", mf::WithLastGranule(ogg, INT64_MAX), nullptr},
      {"opus-source-rate-2000000000.opus", mf::WithStatedRate(opus, 2000000000), nullptr},
      // Refused by the decoder library itself, or by the kit's bound where
      // the library takes mapping family 255.
      {"opus-9-channels.opus", mf::WithOpusChannels(opus, 9), ""},
      {"opus-8-channels.opus", mf::WithOpusChannels(opus, 8), nullptr},
      {"opus-length-max.opus", mf::WithLastGranule(opus, INT64_MAX), nullptr},
      {"mp3-reserved-rate.mp3", mp3Reserved, "not a sound file"},
  };
  for (int mode : {0, 2}) {
    SetSoundLoadMode(mode);
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name + " mode " + std::to_string(mode));
      ASSERT_FALSE(r.bytes.empty());
      const std::string path = Put(r.name, r.bytes);
      LogLines log;
      int h = -1;
      std::size_t largest = 0;
      {
        // A request beyond this fails rather than take the memory.
        testsupport::AllocationCeiling ceiling(std::size_t{256} << 20);
        h = LoadSoundFile(path.c_str(), 3, -1);
        largest = ceiling.largest();
      }
      // The files are a few kB; the most a load makes is the ring of one
      // second at the highest rate (1.5 MB).
      EXPECT_LE(largest, std::size_t{4} << 20);
      if (r.refusal) {
        EXPECT_EQ(h, -1);
        EXPECT_EQ(log.Count({"sound: cannot load ", r.name, r.refusal}), 1);
        continue;
      }
      ASSERT_GT(h, 0);
      EXPECT_EQ(log.Count({r.name}), 0);
      ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
      EXPECT_GT(Rms(Left(2000)), 1000);
      EXPECT_EQ(DeleteKitHandle(h, 0), 0);
    }
  }
}

// A sound for which no memory is left when it is set up (decoded whole, or
// its decode-ahead ring when streamed) gives no handle, with a log line, as a
// missing one does; the next sound loads and plays.
TEST_F(SoundTest, ASoundWithoutMemoryToSetItUpGivesNoHandle) {
  const auto tone = mf::TonePcm(44100, 2, 44100, 441.0, 0.5);   // 1 s: 176 kB decoded
  const Bytes wav = mf::MakeWav(tone, 2, 44100);
  const Bytes ogg = mf::MakeOggVorbis(tone, 2, 44100);
  const struct Row {
    const char* name;
    Bytes bytes;
    int mode;
    std::size_t ceiling;   // above the file's size, below what its set-up asks
  } rows[] = {
      {"whole.ogg", ogg, 0, 100000},
      {"whole.mp3", mf::MakeMp3(tone, 2, 44100), 0, 100000},
      // The ring holds a second at the sound's rate: 1.5 MB at the bound.
      {"stream.wav", mf::WithStatedRate(wav, kMaxSoundRate), 2, 1000000},
      {"stream.ogg", mf::WithStatedRate(ogg, kMaxSoundRate), 2, 1000000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SetSoundLoadMode(r.mode);
    const std::string path = Put(r.name, r.bytes);
    LogLines log;
    {
      testsupport::AllocationCeiling ceiling(r.ceiling);
      EXPECT_EQ(LoadSoundFile(path.c_str(), 3, -1), -1);
      EXPECT_GT(ceiling.refused(), 0);
    }
    EXPECT_EQ(log.Count({"sound: cannot load ", r.name, "memory"}), 1);
    const int h = LoadSoundFile(path.c_str(), 3, -1);
    ASSERT_GT(h, 0);
    PlaySoundHandle(h, 1, 1);
    EXPECT_GT(Rms(Left(2000)), 1000);
    DeleteKitHandle(h, 0);
  }
}

// A sound file, or the loop text beside it, larger than the file layer reads
// whole is refused before anything of it is read: the sound gives no handle
// (decoded whole or streamed), and a sound whose loop text is refused loads
// as it would without one.
TEST_F(SoundTest, FilesBeyondTheWholeFileBoundAreNotRead) {
  const Bytes wav = mf::MakeWav(mf::TonePcm(4000, 1, 44100, 440), 1, 44100);
  const std::string big = Put("big.wav", wav);
  std::filesystem::resize_file(big, kMaxWholeFileBytes + 1);   // sparse: no disk used
  for (int mode : {0, 2}) {
    SetSoundLoadMode(mode);
    testsupport::CountedReads reads;
    EXPECT_EQ(LoadSoundFile(big.c_str(), 3, -1), -1) << "mode " << mode;
    EXPECT_EQ(reads.bytes(), 0u) << "mode " << mode;
  }

  const std::string looped = Put("looped.wav", wav);
  const std::string loop = "LOOPSTART=100\nLOOPLENGTH=200\n";
  const std::string text = Put("looped_loop.txt", Bytes(loop.begin(), loop.end()));
  std::filesystem::resize_file(text, kMaxWholeFileBytes + 1);
  testsupport::CountedReads reads;
  EXPECT_GT(LoadSoundFile(looped.c_str(), 3, -1), 0);
  EXPECT_EQ(reads.bytes(), wav.size());
}

TEST(SoundWithoutStart, LoadBeforeTheKitStartsGivesNoSound) {
  EXPECT_EQ(LoadSoundFile("./se/Rabit.mp3", 3, -1), -1);
}

}  // namespace
