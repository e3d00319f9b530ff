// Sounds and movies of the demo: menu and story music with loop points (one
// by a loop text beside it, one by Ogg comment tags), the music-room tracks,
// sound effects in several formats (some with Japanese names) and the
// opening and ending movies.
#include <cmath>
#include <string>
#include <vector>

#include "content_builder.h"
#include "media_fixtures.h"

namespace make_content {
namespace {

using media_fixtures::Pcm;

constexpr int kRate = 44100;

// A short tune: notes (semitones from A4, or -99 for a rest) of `noteMs`
// each, stereo, with soft note edges so nothing clicks.
Pcm Tune(const std::vector<int>& notes, int noteMs, double amplitude) {
  Pcm out;
  const int frames = kRate * noteMs / 1000;
  const int fade = kRate / 200;
  for (int note : notes) {
    for (int f = 0; f < frames; ++f) {
      double v = 0;
      if (note != -99) {
        const double hz = 440.0 * std::pow(2.0, note / 12.0);
        const double t = double(f) / kRate;
        v = std::sin(2 * M_PI * hz * t) * 0.7 + std::sin(4 * M_PI * hz * t) * 0.3;
        const double edge = std::min(1.0, std::min(f, frames - 1 - f) / double(fade));
        v *= amplitude * edge;
      }
      const auto s = static_cast<std::int16_t>(std::lround(v * 32767));
      out.push_back(s);
      out.push_back(s);
    }
  }
  return out;
}

// A noise burst that decays (shots, impacts); deterministic.
Pcm Burst(int ms, double amplitude, std::uint32_t seed) {
  Pcm out;
  const int frames = kRate * ms / 1000;
  std::uint32_t x = seed;
  for (int f = 0; f < frames; ++f) {
    x = x * 1664525u + 1013904223u;
    const double n = (double((x >> 8) & 0xFFFF) / 32768.0 - 1.0);
    const double v = n * amplitude * std::exp(-5.0 * f / frames);
    const auto s = static_cast<std::int16_t>(std::lround(v * 32767));
    out.push_back(s);
    out.push_back(s);
  }
  return out;
}

std::vector<std::uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

std::vector<std::string> MusicNames() {
  // Rows 2..9 of the music room drop the last byte of the name when they
  // build the file name, so those names end in a blank.
  std::vector<std::string> names = {"格納庫の朝", "出撃 ", "蒼い空 ", "通信途絶 ",
                                    "夕焼けの滑走路 ", "星屑の記憶 "};
  for (int id = static_cast<int>(names.size()) + 1; id <= 40; ++id) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "未収録 %02d", id);
    names.push_back(buf);
  }
  return names;
}

bool MakeSoundsAndMovies(const FileSink& sink, std::string* error) {
  using namespace media_fixtures;
  auto put = [&](const std::string& path, Bytes bytes) -> bool {
    if (bytes.empty()) {
      if (error) *error = "cannot encode " + path;
      return false;
    }
    sink(ContentFile{path, std::move(bytes)});
    return true;
  };

  // Title music: loop points in a text file beside it.
  const Pcm menu = Tune({0, 4, 7, 12, 7, 4, 2, 5, 9, 14, 9, 5, 0, 4, 7, 12}, 250, 0.35);
  if (!put("bgm/Menu.mp3", MakeMp3(menu, 2, kRate))) return false;
  put("bgm/Menu_loop.txt", Text("LOOPSTART=44100\r\nLOOPLENGTH=132300\r\n"));

  // Battle music: loop points in Ogg comment tags.
  const Pcm battle = Tune({-12, -12, -5, -12, -10, -10, -3, -10, -12, -12, -5, -7, -8, -8, -1, -5}, 180, 0.4);
  if (!put("bgm/battle.ogg",
           MakeOggVorbis(battle, 2, kRate, {"TITLE=battle", "LOOPSTART=31752", "LOOPLENGTH=95256"})))
    return false;

  // Music-room tracks (their names are the t_music names).
  const std::vector<std::vector<int>> tunes = {
      {0, 2, 4, 5, 7, 5, 4, 2, 0, -99, 0, 7},
      {-5, 0, 3, 7, 3, 0, -5, 0, 5, 8, 12, 8},
      {7, 9, 11, 12, 14, 12, 11, 9, 7, 4, 7, 12},
      {0, -99, 0, -99, 6, -99, 6, -99, 0, 1, 0, -1},
      {4, 2, 0, -3, 0, 2, 4, 7, 4, 2, 0, -5},
      {12, 11, 7, 4, 12, 11, 7, 4, 14, 12, 7, 0}};
  const std::vector<std::string> names = MusicNames();
  for (std::size_t i = 0; i < tunes.size(); ++i) {
    std::string stem = names[i];
    if (!stem.empty() && stem.back() == ' ') stem.pop_back();
    if (!put("bgm/" + stem + ".mp3", MakeMp3(Tune(tunes[i], 220, 0.35), 2, kRate))) return false;
  }

  // Sound effects.
  if (!put("se/decided01.ogg", MakeOggVorbis(Tune({12, 19}, 60, 0.5), 2, kRate))) return false;
  if (!put("decided01.ogg", MakeOggVorbis(Tune({12, 19}, 60, 0.5), 2, kRate))) return false;
  if (!put("se/Rabit.mp3", MakeMp3(Tune({24, 28, 31, 36}, 70, 0.5), 2, kRate))) return false;
  if (!put("se/ねちょ.mp3", MakeMp3(Tune({-20, -22, -24}, 120, 0.5), 2, kRate))) return false;
  if (!put("se/サプレッション.mp3", MakeMp3(Tune({0, 3, 6, 9, 12, 15}, 80, 0.5), 2, kRate))) return false;
  if (!put("se/尊厳維持装置.mp3", MakeMp3(Tune({-12, -5, 0, 7, 12}, 160, 0.45), 2, kRate))) return false;
  if (!put("se/shot.wav", MakeWav(Burst(250, 0.6, 7), 2, kRate))) return false;
  if (!put("se/impact.wav", MakeWav(Burst(600, 0.7, 11), 2, kRate))) return false;
  if (!put("se/door.ogg", MakeOggVorbis(Tune({-7, -9}, 150, 0.4), 2, kRate))) return false;
  if (!put("se/alarm.mp3", MakeMp3(Tune({17, 12, 17, 12, 17, 12}, 150, 0.45), 2, kRate))) return false;

  // Movies.
  MovieSpec params;
  params.width = 640;
  params.height = 360;
  params.fps = 10;
  params.frames = 30;
  if (!put("09/Opening.mp4", MakeMp4(params))) return false;
  params.frames = 25;
  if (!put("09/Ending.mp4", MakeMp4(params))) return false;
  return true;
}

}  // namespace make_content
