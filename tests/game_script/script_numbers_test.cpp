// Script numbers at and beyond the int range through every command that
// reads one, and the frames drawn after them: each number is held within its
// field's range (the sanitizer build checks that no arithmetic overflows).
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "cockpit.h"
#include "effects.h"
#include "main_loop.h"
#include "message_window.h"
#include "settings.h"
#include "stage.h"
#include "script_env.h"

namespace script_test {
namespace {

using ScriptNumbersTest = ScriptTest;

struct Hostile {
  const char* text;
  long long value;   // the number the text spells
};
// Each text is fed to the commands, and value is what they should read. The twenty-digit texts
// count as 99999999999999999.
const Hostile kHostile[] = {
    {"-2147483648", INT_MIN},
    {"2147483647", INT_MAX},
    {"99999999999999999999", 99999999999999999LL},
    {"-99999999999999999999", -99999999999999999LL},
    {"-1", -1},
};

// The position a command must keep is the value clamped to ±kStagePositionLimit. -1 stays -1 if
// the limit is at least 1.
int Position(long long value) {
  return static_cast<int>(std::clamp<long long>(value, -kStagePositionLimit, kStagePositionLimit));
}

// The screen is cleared and the whole game screen drawn each frame, so effects started with these
// numbers step forward.
void DrawFrames(int frames) {
  for (int i = 0; i < frames; ++i) {
    ClearScreen();
    DrawGameScreen();
  }
}

// Every command that reads a number gets each hostile value. Sprite and zoom-window positions must
// come out clamped as Position does, and the zoom factor must be at least 1.
TEST_F(ScriptNumbersTest, CommandsHoldEveryNumberInItsRange) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.text);
    ResetStory();
    currentScene = kSceneStory;
    const std::string v = h.text;
    RunLine("@@back,./back/room.png");
    RunLine("@@chara," + v + "," + v + ",3,4,./chara/a.png");
    const SpriteSlot* sprite = FindSpriteSlot(4);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->x, Position(h.value));
    EXPECT_EQ(sprite->y, Position(h.value));
    RunLine("@@charaload,3,6," + v + "," + v);
    ASSERT_NE(FindSpriteSlot(6), nullptr);
    EXPECT_EQ(FindSpriteSlot(6)->x, Position(h.value));
    RunLine("@@charaload,1,1," + v + "," + v);   // the background too
    RunLine("@@quake,l");
    DrawFrames(3);
    RunLine("@@changeface,4," + v + ",./chara/b.png");
    RunLine("@@changeface," + v + ",5,./chara/b.png");
    for (const char* command : {"@@move,", "@@fall,", "@@hide,", "@@delchara,", "@@seplay,"})
      RunLine(command + v);
    DrawFrames(3);

    SetViewpoint(0);
    RunLine("@@chView," + v);   // no viewpoint 1..4: ignored
    EXPECT_EQ(viewpoint, 0);

    RunLine("@@zoom,11," + v);
    EXPECT_GE(zoomFactor, 1);
    frameSleepMs = 15;
    RunLine("@@blink," + v + "," + v);
    RunLine("@@attack,./back/sky.png," + v + "," + v);
    DrawFrames(2);
    RunLine("@@attack,./back/sky.png,2," + v);
    DrawFrames(2);
    RunLine("@@cg,cg00," + v);
    RunLine("@@shoot," + v + "," + v + "$" + v + "$" + v);
    DrawFrames(2);
    RunLine("@@shoot,3," + v + "$" + v);
    DrawFrames(2);

    RunLine("@@zoomWin," + v + "," + v + "," + v + "," + v);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(battleState.zoomRect[i], Position(h.value)) << i;
    RunLine("@@armerOn");
    DrawFrames(3);
    RunLine("@@armerOff");
  }
}

TEST_F(ScriptNumbersTest, AHomePositionFromASavedRowIsHeldToo) {
  // Loading a slot puts stored home positions back as they are.
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.text);
    ResetStory();
    currentScene = kSceneStory;
    RunLine("@@back,./back/room.png");
    RunLine("@@chara,0,0,3,4,./chara/a.png");
    // The value is clamped to int before the cast, so the seventeen-digit cases store INT_MAX or
    // INT_MIN.
    spriteOrgX[0] = spriteOrgY[0] = static_cast<int>(std::clamp<long long>(h.value, INT_MIN, INT_MAX));
    spriteOrgX[3] = spriteOrgY[3] = spriteOrgX[0];
    RunLine("@@quake,l");
    spriteSlots[3].state = kSpriteBob;
    DrawFrames(4);
    // After four frames with slot 3 bobbing and a quake running, sprite 0's x must lie within
    // kStagePositionLimit + 1000 of zero.
    EXPECT_LE(std::abs(static_cast<long long>(spriteSlots[0].x)), kStagePositionLimit + 1000LL);
  }
}

}  // namespace
}  // namespace script_test
