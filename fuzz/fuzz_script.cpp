// Route scripts from arbitrary bytes: the first two bytes are the two
// unscrambling values (the ones LoadScript reads from "vector"), the rest is
// the script file, read and unscrambled as LoadScript reads it. The script's
// first lines then run through the interpreter with the kit started
// headless, in a game directory that holds pictures, a sound and the route
// scripts maf.rvk5 and b.rvk5, and one story frame is drawn.
#include <cstdint>
#include <cstdio>

#include "game_harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_game::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  fuzz_game::Start();
  fuzz_game::Enter();
  fuzz_game::ResetStory();
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data + 2), size - 2, "rb");
  if (file == nullptr) std::abort();
  ReadScriptFile(file, &scriptState, data[0], data[1]);
  std::fclose(file);
  fuzz_game::RunScriptLines(fuzz_game::kMaxLinesPerInput);
  fuzz_game::DrawFrame();
  fuzz_game::Leave();
  return 0;
}
