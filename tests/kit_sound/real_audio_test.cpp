// The kit's real sound path, outside test mode: SDL's dummy audio driver pulls
// the mix through the audio callback at the device's pace, the mixer's worker
// decodes streamed sounds ahead, and each movie's thread fills its sound ring.
// Real threads and real time: the tests wait for what the kit promises (by
// polling, with a deadline that only guards against a hang) and assert no
// duration, so they hold on a loaded machine and under the sanitizers.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "media_fixtures.h"
#include "mixer.h"

namespace {

namespace mf = media_fixtures;
using mf::Bytes;

// Long enough for any machine, however loaded; reached only when the kit hangs.
constexpr auto kDeadline = std::chrono::seconds(60);

// Runs a step that ends a thread of the kit (a deleted movie, the kit's end)
// and aborts the program with the step's name should it never return.
void EndsWithin(const char* what, const std::function<void()>& step) {
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
  std::thread watch([&] {
    std::unique_lock<std::mutex> guard(lock);
    if (!changed.wait_for(guard, kDeadline, [&] { return done; })) {
      std::fprintf(stderr, "%s never returned: the kit hangs\n", what);
      std::abort();
    }
  });
  step();
  {
    std::lock_guard<std::mutex> guard(lock);
    done = true;
  }
  changed.notify_all();
  watch.join();
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class RealAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::test::DisableTestMode();
    logFileWasOn_ = core::IsLogFileEnabled();
    SetLogFileOutput(0);
    core::SetLogObserver([this](const std::string& line) {
      std::lock_guard<std::mutex> guard(logLock_);
      log_ += line;
    });
    SetWindowedMode(1);
    SetScreenMode(160, 120, 32, 60);
    ASSERT_EQ(InitLibrary(), 0);
    // The device is open: the mix is pulled by SDL's audio thread, not by the
    // worker's stand-in for a missing device.
    ASSERT_EQ(Log().find("no audio device"), std::string::npos) << Log();
    ASSERT_TRUE(WaitFor([] { return Mixed() > 0; })) << "the audio callback never ran";
  }
  void TearDown() override {
    if (kit::test::Window().running) EndLibrary();
    SetSoundLoadMode(0);
    core::SetLogObserver(nullptr);
    SetLogFileOutput(logFileWasOn_ ? 1 : 0);
  }

  std::string Log() {
    std::lock_guard<std::mutex> guard(logLock_);
    return log_;
  }
  std::string Put(const std::string& name, const Bytes& bytes) {
    const auto path = dir_.path() / name;
    EXPECT_TRUE(mf::WriteBytes(path, bytes));
    return path.string();
  }

  static std::uint64_t Mixed() { return kit::Mixer::Get().FramesMixed(); }
  static int DeviceRate() { return kit::Mixer::Get().Rate(); }

  // Waits, taking the window's events, until `done` holds; false at the deadline.
  static bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      WaitMilliseconds(2);
    }
    return true;
  }

  ScopedEnv audioDriver_{"SDL_AUDIODRIVER", "dummy"};
  ScopedEnv videoDriver_{"SDL_VIDEODRIVER", "dummy"};
  mf::ScratchDir dir_{"real_audio"};
  bool logFileWasOn_ = false;
  std::mutex logLock_;
  std::string log_;
};

// A sound played once ends by itself, whole or streamed, at the device rate or
// resampled, and again when it is played again after its end. It is never
// reported ended before the device has mixed as many frames as it holds.
TEST_F(RealAudioTest, ShortSoundsAreReportedEndedOncePlayedThrough) {
  struct Case {
    const char* name;
    int mode;   // 0 decoded whole, 2 streamed
    int rate;
    int channels;
    Bytes (*make)(const mf::Pcm&, int, int);
  };
  const Case cases[] = {
      {"whole.wav", 0, 44100, 2, [](const mf::Pcm& p, int c, int r) { return mf::MakeWav(p, c, r); }},
      {"whole22k.wav", 0, 22050, 1, [](const mf::Pcm& p, int c, int r) { return mf::MakeWav(p, c, r); }},
      {"whole.mp3", 0, 44100, 2, &mf::MakeMp3},
      {"streamed.wav", 2, 44100, 1, [](const mf::Pcm& p, int c, int r) { return mf::MakeWav(p, c, r); }},
      {"streamed.ogg", 2, 44100, 2, [](const mf::Pcm& p, int c, int r) { return mf::MakeOggVorbis(p, c, r); }},
      {"streamed48k.opus", 2, 48000, 2, &mf::MakeOggOpus},
  };
  struct Playing {
    int handle;
    std::uint64_t leastFrames;   // device frames the sound fills
    std::uint64_t mixedAtPlay = 0;
    std::uint64_t mixedWhenEnded = 0;   // 0 until it is seen ended
  };
  std::vector<Playing> sounds;
  for (const Case& c : cases) {
    const int frames = c.rate / 4;   // 250 ms
    SetSoundLoadMode(c.mode);
    const int h = LoadSoundFile(Put(c.name, c.make(mf::TonePcm(frames, c.channels, c.rate, 330), c.channels, c.rate))
                                    .c_str(),
                                3, -1);
    ASSERT_GT(h, 0) << c.name;
    sounds.push_back({h, static_cast<std::uint64_t>(frames) * DeviceRate() / c.rate});
  }
  // All at once, so they also mix together; then all again after their end.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (Playing& s : sounds) {
      s.mixedAtPlay = Mixed();
      s.mixedWhenEnded = 0;
      ASSERT_EQ(PlaySoundHandle(s.handle, 1, 0), 0);
    }
    WaitFor([&] {
      bool all = true;
      for (Playing& s : sounds) {
        if (s.mixedWhenEnded == 0 && GetSoundHandlePlayState(s.handle) == 0) s.mixedWhenEnded = Mixed();
        all = all && s.mixedWhenEnded != 0;
      }
      return all;
    });
    for (std::size_t i = 0; i < sounds.size(); ++i) {
      const Playing& s = sounds[i];
      ASSERT_NE(s.mixedWhenEnded, 0u) << cases[i].name << " was never reported ended";
      // One mixing pass of slack for the resampler's last frame.
      EXPECT_GE(s.mixedWhenEnded - s.mixedAtPlay + kit::Mixer::kChunkFrames, s.leastFrames)
          << cases[i].name << " was reported ended before it was played through";
    }
  }
  for (const Playing& s : sounds) EXPECT_EQ(DeleteKitHandle(s.handle, 0), 0);
}

// Sounds are loaded, played once and looped, stopped, resumed, restarted,
// turned down, deleted and loaded again while the device mixes them, and some
// are still playing when the kit ends. A looped sound keeps playing until it
// is stopped; a stopped or deleted one reports so at once.
TEST_F(RealAudioTest, SoundsChangeWhileTheDeviceMixesThem) {
  const int rate = 44100;
  const auto tone = [](int frames, int channels, double hz) { return mf::TonePcm(frames, channels, rate, hz, 0.2); };
  struct Source {
    std::string path;
    int mode;
  };
  const std::string loopText = "LOOPSTART=2000\r\nLOOPEND=9000\r\n";
  Put("text_loop.txt", Bytes(loopText.begin(), loopText.end()));
  constexpr int kLongest = 30000;   // frames
  const Source sources[] = {
      // Streamed: a loop pair in the tags, in a loop text beside the file
      // and in the file's own sampler loop (a pair streams a sound that was
      // to be decoded whole), and one without a pair.
      {Put("tags.ogg", mf::MakeOggVorbis(tone(kLongest, 2, 220), 2, rate, {"LOOPSTART=4410", "LOOPLENGTH=22050"})), 2},
      {Put("text.wav", mf::MakeWav(tone(12000, 1, 440), 1, rate)), 0},
      {Put("sampler.wav", mf::MakeWav(tone(9000, 2, 550), 2, rate, 1000, 8000)), 0},
      {Put("plain.opus", mf::MakeOggOpus(tone(rate / 2, 2, 660), 2, rate)), 2},
      // Decoded whole.
      {Put("whole.wav", mf::MakeWav(tone(rate / 3, 2, 770), 2, rate)), 0},
      {Put("whole.mp3", mf::MakeMp3(tone(rate / 5, 1, 880), 1, rate)), 0},
  };
  constexpr int kSources = sizeof sources / sizeof sources[0];
  auto load = [&](int i) {
    SetSoundLoadMode(sources[i].mode);
    return LoadSoundFile(sources[i].path.c_str(), 3, -1);
  };
  int handles[kSources];
  bool looping[kSources] = {};
  for (int i = 0; i < kSources; ++i) ASSERT_GT(handles[i] = load(i), 0) << sources[i].path;

  // Played once and looped before the end, straight away or after a stop:
  // it goes on past its end, as long as it is mixed. A streamed sound has
  // been decoded to its end by then.
  for (int h : handles) ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  for (int i = 0; i < kSources; ++i) {
    if (i % 2) {
      ASSERT_EQ(StopSoundHandle(handles[i]), 0);
    }
    ASSERT_EQ(PlaySoundHandle(handles[i], 3, 0), 0);
  }
  const std::uint64_t twiceTheLongest = Mixed() + 2 * kLongest;
  ASSERT_TRUE(WaitFor([&] { return Mixed() >= twiceTheLongest; })) << "the device stopped mixing";
  for (int i = 0; i < kSources; ++i)
    EXPECT_EQ(GetSoundHandlePlayState(handles[i]), 1) << sources[i].path << " ended instead of looping";

  // A fixed pseudo-random order of calls, each after a short real wait, for
  // at least two seconds of mixed sound.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const std::uint64_t until = Mixed() + 2ull * DeviceRate();
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  int calls = 0;
  while (calls < 400 || Mixed() < until) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the device stopped mixing";
    const int i = static_cast<int>(next(kSources));
    const int h = handles[i];
    SCOPED_TRACE(sources[i].path + ", call " + std::to_string(calls));
    switch (next(7)) {
      case 0:   // looped, from the start or from where it is
      case 1:
        ASSERT_EQ(PlaySoundHandle(h, 3, next(2)), 0);
        looping[i] = true;
        ASSERT_EQ(GetSoundHandlePlayState(h), 1);
        break;
      case 2:   // once, from the start
        ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
        looping[i] = false;
        break;
      case 3:
        ASSERT_EQ(StopSoundHandle(h), 0);
        looping[i] = false;
        ASSERT_EQ(GetSoundHandlePlayState(h), 0);
        break;
      case 4:
        ASSERT_EQ(SetSoundHandleVolume(static_cast<int>(next(256)), h), 0);
        break;
      case 5: {   // deleted, often while it plays, and loaded again
        ASSERT_EQ(DeleteKitHandle(h, 0), 0);
        ASSERT_EQ(GetSoundHandlePlayState(h), -1);
        ASSERT_EQ(PlaySoundHandle(h, 1, 1), -1);
        ASSERT_GT(handles[i] = load(i), 0);
        ASSERT_NE(handles[i], h);
        ASSERT_EQ(GetSoundHandlePlayState(handles[i]), 0);
        looping[i] = false;
        break;
      }
      default:
        if (looping[i]) {
          ASSERT_EQ(GetSoundHandlePlayState(h), 1);
        } else {
          ASSERT_GE(GetSoundHandlePlayState(h), 0);
        }
        break;
    }
    ++calls;
    WaitMilliseconds(static_cast<int>(next(12)));
  }
  // A looped sound still plays.
  for (int i = 0; i < kSources; ++i) {
    if (looping[i]) {
      EXPECT_EQ(GetSoundHandlePlayState(handles[i]), 1) << sources[i].path;
    }
  }
  // All of them are still in the mix: played once, each ends by itself.
  for (int h : handles) ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  WaitFor([&] {
    for (int h : handles)
      if (GetSoundHandlePlayState(h) != 0) return false;
    return true;
  });
  for (int i = 0; i < kSources; ++i)
    EXPECT_EQ(GetSoundHandlePlayState(handles[i]), 0) << sources[i].path << " was never reported ended";
  for (int h : handles) ASSERT_EQ(PlaySoundHandle(h, 3, 0), 0);
  // The kit ends while sounds play.
  EndsWithin("EndLibrary with sounds playing", [] { EXPECT_EQ(EndLibrary(), 0); });
  for (int h : handles) EXPECT_EQ(GetSoundHandlePlayState(h), -1);
}

// Three movies with sound play side by side, their pictures following the
// sound the device takes: a short one ends and is played again, a long one
// is deleted while it plays, and another long one, whose sound ring is full,
// is still playing when the kit ends.
TEST_F(RealAudioTest, MoviesWithSoundPlayAreDeletedAndOutliveTheKit) {
  mf::MovieSpec shortSpec;   // 1 s: 10 frames at 10 fps
  mf::MovieSpec longSpec;    // 12 s, longer than a movie's sound ring
  longSpec.fps = 5;
  longSpec.frames = 60;
  mf::MovieSpec longMp3 = longSpec;
  longMp3.audio = mf::AudioCodec::Mp3;
  const int shortMovie = LoadGraphFile(Put("short.mp4", mf::MakeMp4(shortSpec)).c_str(), 0);
  const int deleted = LoadGraphFile(Put("deleted.mp4", mf::MakeMp4(longSpec)).c_str(), 0);
  const int kept = LoadGraphFile(Put("kept.mp4", mf::MakeMp4(longMp3)).c_str(), 0);
  ASSERT_GT(shortMovie, 0);
  ASSERT_GT(deleted, 0);
  ASSERT_GT(kept, 0);
  EXPECT_EQ(SetGraphMovieVolume(100, kept), 0);
  // A sound loops under the movies.
  SetSoundLoadMode(2);
  const int music = LoadSoundFile(
      Put("music.ogg", mf::MakeOggVorbis(mf::TonePcm(22050, 2, 44100, 220, 0.2), 2, 44100)).c_str(), 3, -1);
  ASSERT_GT(music, 0);
  ASSERT_EQ(PlaySoundHandle(music, 3, 1), 0);

  // One frame of a program: each movie drawn into its quarter of the screen.
  struct Slot {
    int movie;
    int x, y;
  };
  std::vector<Slot> shown = {{shortMovie, 0, 0}, {deleted, 80, 0}, {kept, 0, 60}};
  auto frame = [&] {
    ClearDrawTarget(0);
    for (const Slot& s : shown) DrawGraphStretched(s.x, s.y, s.x + 80, s.y + 60, s.movie, 0);
    CallFlipScreen();
    PumpWindowMessages();
  };
  auto colour = [&](int movie) -> std::uint32_t {
    for (const Slot& s : shown)
      if (s.movie == movie) return kit::test::BackScreen().At(s.x + 40, s.y + 30) & 0xFFFFFF;
    return 0;
  };
  // The picture has moved on from what it showed: the movie's clock, which
  // counts the sound the device has taken, advances.
  auto movedOn = [&](int movie, std::uint32_t from) {
    return WaitFor([&] {
      frame();
      return colour(movie) != from;
    });
  };

  for (int movie : {shortMovie, deleted, kept}) ASSERT_EQ(PlayGraphMovie(movie, 1, 0), 0);
  frame();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(WaitFor([&] {
      frame();
      return GetGraphMovieState(shortMovie) == 0;
    })) << "the short movie was never reported ended";
    EndsWithin("playing an ended movie again", [&] { EXPECT_EQ(PlayGraphMovie(shortMovie, 1, 0), 0); });
  }
  EXPECT_EQ(GetGraphMovieState(deleted), 1);
  EXPECT_EQ(GetGraphMovieState(kept), 1);
  const std::uint32_t keptBefore = colour(kept);
  EndsWithin("deleting a playing movie", [&] { EXPECT_EQ(DeleteKitHandle(deleted, 0), 0); });
  shown.erase(shown.begin() + 1);
  EXPECT_EQ(GetGraphMovieState(deleted), -1);
  EXPECT_TRUE(movedOn(kept, keptBefore)) << "the movie left playing stopped with the deleted one";
  EXPECT_EQ(GetGraphMovieState(kept), 1);
  EXPECT_EQ(GetSoundHandlePlayState(music), 1);

  EndsWithin("EndLibrary with movies playing", [] { EXPECT_EQ(EndLibrary(), 0); });
  EXPECT_EQ(GetGraphMovieState(kept), -1);
  EXPECT_EQ(GetGraphMovieState(shortMovie), -1);
}

}  // namespace
