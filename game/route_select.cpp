// The route selection.
#include "route_select.h"

#include "main_loop.h"
#include "sjis_text.h"

RouteEntry routeTable[8] = {
    {"", "./script/usa.rvk5", 1},
    {"", "./script/wav.rvk5", 4},
    {"", "./script/maf.rvk5", 3},
    {"", "./script/bst.rvk5", 2},
    {"", "./script/gpv.rvk5", 5},
    {"", "NULL", 0},
    {"", "./script/mim.rvk5", 6},
    {"", "./script/nez.rvk5", 7},
};

namespace {
// The answers are Shift-JIS constants; they are copied in at static initialisation.
struct RouteAnswers {
  RouteAnswers() {
    const char* answers[8] = {kSjisRouteAnswer0, kSjisRouteAnswer1, kSjisRouteAnswer2,
                              kSjisRouteAnswer3, kSjisRouteAnswer4, kSjisRouteAnswer5,
                              kSjisRouteAnswer6, kSjisRouteAnswer7};
    for (int i = 0; i < 8; ++i) {
      int n = 0;
      while (answers[i][n] != '\0' && n < 127) {
        routeTable[i].answer[n] = answers[i][n];
        ++n;
      }
      routeTable[i].answer[n] = '\0';
    }
  }
} routeAnswers;
}  // namespace

void RunRouteSelectScene() {
  // TODO
  currentScene = kSceneTitle;
}
