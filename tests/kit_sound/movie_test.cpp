// Movie graphs in test mode, and sounds and movies read from an archive.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "archive_writer.h"
#include "content/archive.h"
#include "kit/kit.h"
#include "kit/test_audio.h"
#include "kit/test_hook.h"
#include "media_fixtures.h"
#include "movie.h"
#include "surface.h"

namespace {

namespace mf = media_fixtures;
using mf::Bytes;

// Fixture that starts the kit in test mode on a 160 x 120, 32-bit windowed screen, so the tests
// drive time with the virtual clock and pull sound by hand; TearDown ends the library before it
// resets test mode.
class MovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::test::EnableTestMode();
    SetWindowedMode(1);
    SetScreenMode(160, 120, 32, 60);
    ASSERT_EQ(InitLibrary(), 0);
  }
  void TearDown() override {
    EndLibrary();
    kit::test::ResetTestMode();
  }

  // Writes the bytes into the scratch folder and returns the path. A failed write is only a
  // non-fatal expectation, so the path is still returned and the load that follows reports the
  // failure.
  std::string Put(const std::string& name, const Bytes& bytes) {
    const auto path = dir_.path() / name;
    EXPECT_TRUE(mf::WriteBytes(path, bytes));
    return path.string();
  }

  // Draws the movie over the whole back screen and reads its centre.
  static std::uint32_t DrawnColour(int movie) {
    // Stretching to the whole screen puts the movie's centre at (80, 60) whatever its own size;
    // the mask below drops the top (alpha) byte.
    DrawGraphStretched(0, 0, 160, 120, movie, 0);
    return kit::test::BackScreen().At(80, 60) & 0xFFFFFF;
  }
  static bool Near(std::uint32_t a, std::uint32_t b) {
    // Compares blue, green and red separately, allowing 40 per channel for the video codec's loss:
    // 0x804020 against 0x7A4A20 differs by 6, 10 and 0, so it is near.
    for (int shift : {0, 8, 16})
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 40) return false;
    return true;
  }

  // The scratch folder that Put writes every test file into.
  mf::ScratchDir dir_{"movie"};
};

TEST_F(MovieTest, FramesFollowTheClockAndTheStateEnds) {
  const struct {
    const char* name;
    mf::VideoCodec video;
    mf::AudioCodec audio;
  } cases[] = {
      {"h264_aac.mp4", mf::VideoCodec::H264, mf::AudioCodec::Aac},
      {"mpeg4_mp3.mp4", mf::VideoCodec::Mpeg4, mf::AudioCodec::Mp3},
      {"silent.mp4", mf::VideoCodec::H264, mf::AudioCodec::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mf::MovieSpec params;
    params.video = c.video;
    params.audio = c.audio;
    const Bytes bytes = mf::MakeMp4(params);   // 64 x 48, 10 frames at 10 fps
    ASSERT_FALSE(bytes.empty());
    const int movie = LoadGraphFile(Put(c.name, bytes).c_str(), 0);
    ASSERT_GT(movie, 0);
    int w = 0, h = 0;
    GetGraphDimensions(movie, &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(GetGraphMovieState(movie), 0);
    // Setting the volume before playing succeeds even for the case without sound.
    EXPECT_EQ(SetGraphMovieVolume(200, movie), 0);
    const int start = kit::test::Now();
    ASSERT_EQ(PlayGraphMovie(movie, 1, 0), 0);
    for (int i = 0; i < params.frames; ++i) {
      // Aims at the middle of frame i, 100 ms per frame at 10 fps: i = 3 gives 350 ms after start.
      // Measuring from start rather than stepping keeps the target absolute.
      kit::test::AdvanceClock(start + i * 100 + 50 - kit::test::Now());
      EXPECT_TRUE(Near(DrawnColour(movie), mf::MovieFrameColour(i))) << "frame " << i;
      // The top byte of the movie surface's first pixel must be 0xFF.
      EXPECT_EQ(kit::GetGraph(movie)->surface.pixels[0] >> 24, 0xFFu) << "movie pixels are opaque";
      EXPECT_EQ(GetGraphMovieState(movie), 1);
    }
    // The loop leaves the clock at 950 ms; 100 more reach 1050 ms, past the 1000 ms movie.
    kit::test::AdvanceClock(100);
    EXPECT_EQ(GetGraphMovieState(movie), 0);
    EXPECT_TRUE(Near(DrawnColour(movie), mf::MovieFrameColour(params.frames - 1)));   // the last frame stays
    EXPECT_EQ(DeleteKitHandle(movie, 0), 0);
    // Once deleted, the handle is unknown, so the state is -1.
    EXPECT_EQ(GetGraphMovieState(movie), -1);
  }
}

TEST_F(MovieTest, StateEndsWithoutDrawingAndSkipsLateFrames) {
  mf::MovieSpec params;
  // 30 frames at the default 10 fps make a 3 s movie.
  params.frames = 30;
  const int movie = LoadGraphFile(Put("skip.mp4", mf::MakeMp4(params)).c_str(), 0);
  ASSERT_GT(movie, 0);
  PlayGraphMovie(movie, 1, 0);
  // 2250 ms lies inside frame 22 (2200 to 2300 ms), so the first draw must jump straight there
  // without showing frames 0 to 21.
  kit::test::AdvanceClock(2250);   // frame 22, never drawn before
  EXPECT_EQ(GetGraphMovieState(movie), 1);
  EXPECT_TRUE(Near(DrawnColour(movie), mf::MovieFrameColour(22)));
  // Now at 3250 ms, past the 3000 ms end, and no draw is needed for the state to end.
  kit::test::AdvanceClock(1000);
  EXPECT_EQ(GetGraphMovieState(movie), 0);
  // Played again: from the start.
  PlayGraphMovie(movie, 1, 0);
  kit::test::AdvanceClock(50);
  EXPECT_EQ(GetGraphMovieState(movie), 1);
  EXPECT_TRUE(Near(DrawnColour(movie), mf::MovieFrameColour(0)));
}

TEST_F(MovieTest, SoundGoesThroughTheMixerAtTheMovieVolume) {
  mf::MovieSpec params;
  params.frames = 20;
  const std::string path = Put("loud.mp4", mf::MakeMp4(params));
  // Each volume loads its own handle from the same file, and the handle is deleted at the end of
  // the pass.
  for (int volume : {0, 255}) {
    const int movie = LoadGraphFile(path.c_str(), 0);
    SetGraphMovieVolume(volume, movie);
    PlayGraphMovie(movie, 1, 0);
    int peak = 0;
    // The worker decodes ahead on its own thread: pull until its sound is in.
    for (int tries = 0; tries < 400 && peak == 0; ++tries) {
      // 441 frames are pulled each try, keeping the loudest absolute sample seen.
      for (std::int16_t s : kit::test::PullAudio(441)) peak = std::max(peak, std::abs(int(s)));
      if (peak == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      // At volume 0 no sound ever arrives, so the wait stops after 101 pulls instead of 400.
      if (tries == 100 && volume == 0) break;
    }
    if (volume == 0) EXPECT_EQ(peak, 0);
    else EXPECT_GT(peak, 3000);
    DeleteKitHandle(movie, 0);
  }
}

// The longest run of frames that are silent on both channels in [from, to).
int LongestSilence(const std::vector<std::int16_t>& out, std::size_t from, std::size_t to) {
  int longest = 0, run = 0;
  for (std::size_t f = from; f < to; ++f) {
    // Frames are interleaved stereo: frame f is out[2f] and out[2f + 1]. Any non-zero sample
    // resets the run.
    run = out[2 * f] == 0 && out[2 * f + 1] == 0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

TEST_F(MovieTest, SoundIsWholeAndTheSameInEveryRunWhenTheWorkerLags) {
  mf::MovieSpec params;
  params.frames = 20;   // 2 s of a 440 Hz tone
  const std::string path = Put("tone.mp4", mf::MakeMp4(params));
  const int rate = kit::test::AudioRate();
  // One and a half seconds: 66150 frames at 44100 Hz, so 132300 samples.
  const std::size_t frames = static_cast<std::size_t>(rate) * 3 / 2;
  std::vector<std::int16_t> first;
  // Workers far slower than the mixer's pulls, and one that is not held back.
  const int pauses[] = {4, 0, 1};
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    // The pause is reset to 0 after the loop so that later tests run with an unpaused worker.
    kit::SetMovieWorkerPauseForTest(pauses[run]);
    const int movie = LoadGraphFile(path.c_str(), 0);
    ASSERT_GT(movie, 0);
    ASSERT_EQ(PlayGraphMovie(movie, 1, 0), 0);
    std::vector<std::int16_t> out;
    // Whole 441-frame pulls, so out may end a little past 2 * frames.
    while (out.size() < 2 * frames) {
      const auto part = kit::test::PullAudio(441);
      out.insert(out.end(), part.begin(), part.end());
    }
    DeleteKitHandle(movie, 0);
    // A tone has no silent stretch: a hole is sound the mixer did not find.
    const std::size_t start = static_cast<std::size_t>(rate) / 20;   // past the encoder's fade-in
    EXPECT_LT(LongestSilence(out, start, frames), 4);
    if (run == 0) first = out;
    else EXPECT_TRUE(out == first) << "the mixed sound differs from the first run";
  }
  kit::SetMovieWorkerPauseForTest(0);
}

TEST_F(MovieTest, BadMoviesAndHandles) {
  mf::MovieSpec params;
  const Bytes good = mf::MakeMp4(params);
  EXPECT_EQ(LoadGraphFile(Put("empty.mp4", {}).c_str(), 0), -1);
  EXPECT_EQ(LoadGraphFile(Put("junk.mp4", Bytes(4000, 0x5A)).c_str(), 0), -1);
  // A WAV sound has no video, so it is refused as a movie.
  EXPECT_EQ(LoadGraphFile(Put("sound.mp4", mf::MakeWav(mf::CounterPcm(4000, 1), 1, 8000)).c_str(), 0), -1);
  EXPECT_EQ(LoadGraphFile((dir_.path() / "missing.mp4").string().c_str(), 0), -1);
  // A cut movie either is refused or plays what it has and ends.
  const int cut = LoadGraphFile(Put("cut.mp4", Bytes(good.begin(), good.begin() + good.size() / 2)).c_str(), 0);
  if (cut > 0) {
    PlayGraphMovie(cut, 1, 0);
    // 3000 ms is far past the full 1 s length, so whatever the cut file holds has run out.
    kit::test::AdvanceClock(3000);
    DrawnColour(cut);
    EXPECT_EQ(GetGraphMovieState(cut), 0);
    DeleteKitHandle(cut, 0);
  }
  // Deleting a movie while it plays stops it.
  const int playing = LoadGraphFile(Put("good.mp4", good).c_str(), 0);
  PlayGraphMovie(playing, 1, 0);
  // 120 ms lands in frame 1; the draw makes it decode before the delete.
  kit::test::AdvanceClock(120);
  DrawnColour(playing);
  EXPECT_EQ(DeleteKitHandle(playing, 0), 0);

  const int picture = CreateDrawTargetGraph(8, 8, 0);
  // Refused handles: negative, zero, never issued, a picture that is not a movie, and the movie
  // just deleted.
  for (int h : {-1, 0, 777, picture, playing}) {
    EXPECT_EQ(PlayGraphMovie(h, 1, 0), -1);
    EXPECT_EQ(GetGraphMovieState(h), -1);
    EXPECT_EQ(SetGraphMovieVolume(100, h), -1);
  }
}

TEST_F(MovieTest, SoundsAndMoviesPlayFromAnArchive) {
  testsupport::ArchiveWriterOptions options;
  options.keyString = "soundkey";
  testsupport::ArchiveWriter writer(options);
  const std::string loopText = "LOOPSTART=1000\r\nLOOPEND=3000\r\n";
  writer.AddFile("c.wav", mf::MakeWav(mf::CounterPcm(6000, 2), 2, 44100));
  writer.AddFile("c_loop.txt", Bytes(loopText.begin(), loopText.end()));
  writer.AddFile("t.ogg", mf::MakeOggVorbis(mf::TonePcm(8000, 1, 44100, 440), 1, 44100), true);
  mf::MovieSpec params;
  writer.AddFile("m.mp4", mf::MakeMp4(params));
  // With the extension and key set below, paths under the folder "09" load from 09.rvk5, although
  // no such folder exists on disk.
  ASSERT_TRUE(writer.WriteFile((dir_.path() / "09.rvk5").string()));
  SetArchiveExtension("rvk5");
  SetArchiveKeyString("soundkey");
  const std::string folder = (dir_.path() / "09").string();

  const int looped = LoadSoundFile((folder + "/c.wav").c_str(), 3, -1);
  ASSERT_GT(looped, 0);
  PlaySoundHandle(looped, 3, 1);
  // 9000 frames: the first 3000, then three passes over frames 1000 to 2999 from the loop text.
  const auto out = kit::test::PullAudio(3000 + 2000 * 3);
  // f counts the expected source frame and wraps from 3000 back to 1000.
  for (int i = 0, f = 0; i < 9000; ++i) {
    ASSERT_EQ(out[2 * i], mf::CounterSample(f, 0)) << i;
    if (++f == 3000) f = 1000;
  }
  StopSoundHandle(looped);
  const int packed = LoadSoundFile((folder + "/t.ogg").c_str(), 3, -1);
  ASSERT_GT(packed, 0);
  // A name that is not in the archive gives no handle.
  EXPECT_EQ(LoadSoundFile((folder + "/none.ogg").c_str(), 3, -1), -1);

  const int movie = LoadGraphFile((folder + "/m.mp4").c_str(), 0);
  ASSERT_GT(movie, 0);
  PlayGraphMovie(movie, 1, 0);
  // 350 ms lands in frame 3; 1000 ms more reach 1350 ms, past the 1 s movie.
  kit::test::AdvanceClock(350);
  EXPECT_TRUE(Near(DrawnColour(movie), mf::MovieFrameColour(3)));
  kit::test::AdvanceClock(1000);
  EXPECT_EQ(GetGraphMovieState(movie), 0);
  DeleteKitHandle(movie, 0);

  // Clearing both settings makes later tests read plain files again.
  SetArchiveExtension(nullptr);
  SetArchiveKeyString(nullptr);
}

}  // namespace
