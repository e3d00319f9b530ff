// Resume records from arbitrary bytes: each input is the file
// "./save/save00.dat" that the title reads when it resumes a story.
// ResumeFromSaveFile takes its line, script path and texts and the rows
// taken at choices that may follow the record, loads the script it names
// (the directory holds maf.rvk5 and b.rvk5) and replays it through the
// interpreter up to the line, along those rows; one story frame is then
// drawn. A record
// shorter than its four fields keeps the rest as the record held it; here
// that is always an empty record, so every input stands alone.
#include <cstdint>
#include <cstdlib>

#include "game_harness.h"
#include "load_game.h"
#include "save_load_screen.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_game::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_game::Start();
  fuzz_game::Enter();
  if (!media_fixtures::WriteBytes(kResumeFilePath, media_fixtures::Bytes(data, data + size)))
    std::abort();
  fuzz_game::ResetStory();
  // A short file keeps what the record held: each input starts from none.
  resumeRecord = SaveRecord{};
  ResumeFromSaveFile();
  fuzz_game::DrawFrame();
  fuzz_game::Leave();
  return 0;
}
