// Sound and movie costs: the mixer with a full scene's voices, decoding a
// 1080p movie into the kit's pixels, and refusing a sound that states a huge
// rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/log.h"
#include "kit/kit.h"
#include "kit/test_audio.h"
#include "kit/test_hook.h"
#include "lifecycle.h"
#include "media_fixtures.h"

namespace {

namespace mf = media_fixtures;

// Seconds of sound the mixer benchmark mixes: one per iteration. The movie
// plays once (it does not loop), so it lasts longer than that.
constexpr int kMixSeconds = 20;

// The root mean square of pulled samples.
double Rms(const std::vector<std::int16_t>& samples) {
  double sum = 0;
  for (std::int16_t v : samples) sum += static_cast<double>(v) * v;
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// 12 voices: a streamed, looping MP3 BGM, ten sound effects (looping so that
// all stay busy) and a movie's sound track. One iteration mixes one second of
// audio; "core_pct" is the CPU share of one core that this takes. Every voice
// must still be mixing after the last iteration.
void BM_MixerTwelveVoices(benchmark::State& state) {
  kit::test::EnableTestMode();
  SetWindowedMode(1);
  SetScreenMode(64, 36, 32, 60);
  if (InitLibrary() != 0) {
    state.SkipWithError("kit did not start");
    return;
  }
  mf::ScratchDir dir("mixbench");
  const int rate = 44100;
  mf::WriteBytes(dir.path() / "bgm.mp3", mf::MakeMp3(mf::TonePcm(rate * 10, 2, rate, 220), 2, rate));
  std::vector<int> sounds;
  SetSoundLoadMode(2);
  sounds.push_back(LoadSoundFile((dir.path() / "bgm.mp3").string().c_str(), 3, -1));
  PlaySoundHandle(sounds.back(), 3, 1);
  SetSoundLoadMode(0);
  for (int i = 0; i < 10; ++i) {
    const int seRate = i % 2 ? 22050 : 48000;   // effects at other rates are resampled
    const auto path = dir.path() / ("se" + std::to_string(i) + ".ogg");
    mf::WriteBytes(path, mf::MakeOggVorbis(mf::TonePcm(seRate, 2, seRate, 300 + 50 * i), 2, seRate));
    sounds.push_back(LoadSoundFile(path.string().c_str(), 3, -1));
    SetSoundHandleVolume(128, sounds.back());
    PlaySoundHandle(sounds.back(), 3, 1);
  }
  mf::MovieSpec params;
  params.fps = 30;
  params.frames = (kMixSeconds + 2) * params.fps;
  params.width = 32;
  params.height = 32;
  mf::WriteBytes(dir.path() / "movie.mp4", mf::MakeMp4(params));
  const int movie = LoadGraphFile((dir.path() / "movie.mp4").string().c_str(), 0);
  PlayGraphMovie(movie, 1, 0);

  for (auto _ : state) {
    for (int done = 0; done < rate; done += 1024) benchmark::DoNotOptimize(kit::test::PullAudio(1024));
  }
  state.counters["core_pct"] =
      benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // The eleven sounds still play; with them stopped, the movie's track is
  // still heard.
  int playing = 0;
  for (int sound : sounds) playing += GetSoundHandlePlayState(sound) == 1 ? 1 : 0;
  for (int sound : sounds) StopSoundHandle(sound);
  const bool movieHeard = movie > 0 && Rms(kit::test::PullAudio(rate / 10)) > 100;
  EndLibrary();
  kit::test::ResetTestMode();
  if (playing != static_cast<int>(sounds.size())) return state.SkipWithError("a sound did not load or stopped playing");
  if (!movieHeard) state.SkipWithError("the movie's sound did not last the mixing");
}
BENCHMARK(BM_MixerTwelveVoices)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kMixSeconds);

// A 1920 x 1080, 30 fps H.264 movie decoded (one decoding thread) and
// converted to the kit's pixels frame by frame as the clock asks for them.
// "x_realtime" is how many times faster than playback this runs.
void BM_Movie1080pDecode(benchmark::State& state) {
  mf::MovieSpec params;
  params.width = 1920;
  params.height = 1080;
  params.fps = 30;
  params.frames = 60;
  params.audio = mf::AudioCodec::None;
  params.textured = true;
  params.videoBitRate = 8000000;
  mf::ScratchDir dir("moviebench");
  const auto path = (dir.path() / "hd.mp4").string();
  mf::WriteBytes(path, mf::MakeMp4(params));

  kit::test::EnableTestMode();
  SetWindowedMode(1);
  SetScreenMode(64, 36, 32, 60);
  if (InitLibrary() != 0) {
    state.SkipWithError("kit did not start");
    return;
  }
  bool decoded = true;   // every iteration showed a first frame and a later, different one
  for (auto _ : state) {
    const int movie = LoadGraphFile(path.c_str(), 0);
    PlayGraphMovie(movie, 1, 0);
    std::vector<std::uint32_t> first;
    for (int i = 0; i < params.frames; ++i) {
      kit::test::AdvanceClock(i == 0 ? 1 : 33);
      DrawGraphStretched(0, 0, 64, 36, movie, 0);
      if (i == 0) first = kit::test::BackScreen().pixels;
    }
    decoded = decoded && movie > 0 && kit::test::BackScreen().pixels != first;
    DeleteKitHandle(movie, 0);
  }
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(params.frames) / params.fps,
                                                    benchmark::Counter::kIsIterationInvariantRate);
  EndLibrary();
  kit::test::ResetTestMode();
  if (!decoded) state.SkipWithError("the movie's frames were not decoded");
}
BENCHMARK(BM_Movie1080pDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A 4 kB Ogg Vorbis click whose header states 500,000,000 samples a second,
// loaded streamed as the game loads its sounds: refused from its header,
// before a ring is made for a second of it (2 GB). One iteration is one load;
// every load must give no handle.
void BM_LoadSoundStatingAHugeRate(benchmark::State& state) {
  kit::test::EnableTestMode();
  SetWindowedMode(1);
  SetScreenMode(64, 36, 32, 60);
  if (InitLibrary() != 0) {
    state.SkipWithError("kit did not start");
    return;
  }
  mf::ScratchDir dir("ratebench");
  const auto path = (dir.path() / "decided01.ogg").string();
  mf::WriteBytes(path, mf::WithStatedRate(mf::MakeOggVorbis(mf::TonePcm(2205, 2, 44100, 880.0), 2, 44100), 500000000));
  SetSoundLoadMode(2);
  const bool logFile = core::IsLogFileEnabled();
  SetLogFileOutput(0);   // a refusal's log line each time, not a file write
  bool refused = true;
  for (auto _ : state) refused = LoadSoundFile(path.c_str(), 3, -1) == -1 && refused;
  SetLogFileOutput(logFile ? 1 : 0);
  EndLibrary();
  kit::test::ResetTestMode();
  if (!refused) state.SkipWithError("the sound stating a huge rate was loaded");
}
BENCHMARK(BM_LoadSoundStatingAHugeRate)->Unit(benchmark::kMicrosecond);

}  // namespace
