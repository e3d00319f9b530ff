// Dispatch, and the message and flow commands against the state they set.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "backlog.h"
#include "choices.h"
#include "cockpit.h"
#include "effects.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "load_game.h"
#include "main_loop.h"
#include "media_fixtures.h"
#include "message_window.h"
#include "script.h"
#include "settings.h"
#include "sound.h"
#include "stage.h"
#include "startup.h"
#include "story_input.h"
#include "text.h"
#include "script_env.h"

namespace script_test {
namespace {

using FlowTest = ScriptTest;

TEST_F(FlowTest, EveryCommandWordDispatches) {
  std::set<std::string> words;
  for (const ScriptCommand& command : kScriptCommands) {
    ASSERT_NE(command.run, nullptr) << command.word;
    words.insert(command.word);
  }
  EXPECT_EQ(words.size(), 43u);
  for (const ScriptCommand& command : kScriptCommands) {
    ResetStory();
    PrintLog log;
    RunLine(command.word, 5);
    EXPECT_FALSE(log.Contains("スクリプトエラー(5行目)")) << command.word;
  }
}

// Unknown words make RunLine return 0 and leave the message window empty. The diagnostic appears
// only when field 0 has text: an empty line or one starting with a comma prints nothing.
TEST_F(FlowTest, UnknownWordsOnlyPrintTheirLine) {
  struct Case {
    const char* line;
    bool diagnostic;
  };
  const Case cases[] = {
      {"@@Message,abc", true},    // case-sensitive
      {"@@zoomwin,off", true},
      {"@@messages,abc", true},   // whole-word comparison
      {"@@label main", true},     // a label line as FindLabel finds it has no comma
      {",,,", false},             // empty field 0
      {"", false},
  };
  for (const Case& c : cases) {
    ResetStory();
    PrintLog log;
    EXPECT_EQ(RunLine(c.line, 7), 0) << c.line;
    EXPECT_EQ(log.Contains("スクリプトエラー(7行目)"), c.diagnostic) << c.line;
    EXPECT_EQ(windowLines[0][0], '\0') << c.line;
  }
  // The bare label word is a known command and returns 1, unlike "@@label main", whose whole text
  // is field 0.
  EXPECT_EQ(RunLine("@@label", 7), 1);
}

TEST_F(FlowTest, FieldsPastTheHundredthReadEmpty) {
  // Fields 1..98 are unknown mode words, field 99 is a mode word, and its
  // value would be field 100: the line has no such field, so the mode goes off.
  std::string line = "@@usaMode";
  for (int i = 1; i <= 98; ++i) line += ",x";
  line += ",highFration,on";
  battleState.highFOn = true;
  EXPECT_EQ(RunLine(line), 1);
  EXPECT_FALSE(battleState.highFOn);
  // The line's text does hold "on" as field 100, yet ScriptField(100) reads empty, so stored
  // fields stop at index 99; a negative index also reads empty.
  EXPECT_STREQ(ScriptField(100), "");
  EXPECT_STREQ(ScriptField(-1), "");
  // Field 99 holds the non-numeric "highFration", which converts to 0.
  EXPECT_EQ(ScriptFieldNumber(99), 0);
}

TEST_F(FlowTest, MessageSetsLinesAndEndPosition) {
  const std::string sixty(60, 'x');
  struct Case {
    std::string field;
    const char* lines[3];
    int lastIndex;
    int lastLength;
  };
  const Case cases[] = {
      {"AB$emp$emp", {"AB", "", ""}, 0, 2},
      {"AB", {"AB", "", ""}, 2, 0},                  // no "emp": ends on line 2 with length 0
      {"emp$emp$emp", {"", "", ""}, 0, 0},
      {"A$BCD$emp", {"A", "BCD", ""}, 1, 3},
      {"A$emp$CC", {"A", "", "CC"}, 2, 2},
      {sixty + "$emp$emp", {nullptr, "", ""}, 0, 52},   // the stored, cut line's length
  };
  for (const Case& c : cases) {
    ResetStory();
    // The speaker is set before the message so the test can check that windowName takes its value
    // from speakerName.
    CopyBounded(speakerName, "Aki");
    EXPECT_EQ(RunLine("@@message," + c.field), 1) << c.field;
    for (int i = 0; i < 3; ++i) {
      // A null entry in the case table stands for the sixty-character line, which is expected back
      // cut to 52 bytes.
      const std::string want = c.lines[i] != nullptr ? c.lines[i] : std::string(52, 'x');
      EXPECT_EQ(windowLines[i], want) << c.field << " line " << i;
    }
    EXPECT_EQ(lastLineIndex, c.lastIndex) << c.field;
    EXPECT_EQ(lastLineLength, c.lastLength) << c.field;
    EXPECT_STREQ(windowName, "Aki");
    EXPECT_EQ(typeCharIndex, 0);
    EXPECT_EQ(typeLineIndex, 0);
    EXPECT_EQ(waitForClick, 1);
    EXPECT_FALSE(textComplete);
    // When the message pushed a backlog entry, it keeps the same end position, and its line count
    // is lastIndex + 1.
    if (backlogHead != nullptr) {
      EXPECT_EQ(backlogHead->lastLineLength, c.lastLength) << c.field;
      EXPECT_EQ(backlogHead->lineCount, c.lastIndex + 1) << c.field;
      EXPECT_STREQ(backlogHead->name, "Aki");
    }
  }
}

TEST_F(FlowTest, MessageUnderSpeedSkipAndRuby) {
  messageSpeed = 1;
  RunLine("@@message,ABC$DE$emp");
  EXPECT_EQ(typeCharIndex, 2);
  EXPECT_EQ(typeLineIndex, 1);

  ResetStory();
  // Ruby text splits on '$' like a message and arms rubyFlag, so the next message shows it.
  RunLine("@@ruby,ka$emp");
  EXPECT_STREQ(rubyLines[0], "ka");
  EXPECT_STREQ(rubyLines[1], "");
  EXPECT_TRUE(rubyFlag);
  RunLine("@@message,A$emp$emp");
  EXPECT_TRUE(rubyShown);

  ResetStory();
  // Under skipping, a message drops any armed ruby and sets no click wait.
  rubyFlag = true;
  skipping = true;
  RunLine("@@message,A$emp$emp");
  EXPECT_FALSE(rubyFlag);
  EXPECT_FALSE(rubyShown);
  EXPECT_EQ(waitForClick, 0);
}

TEST_F(FlowTest, NameCarriesAcrossMessagesAndIsCut) {
  RunLine("@@name," + Sjis("アキ"));
  RunLine("@@message,A$emp$emp");
  EXPECT_EQ(windowName, Sjis("アキ"));
  RunLine("@@message,B$emp$emp");
  EXPECT_EQ(windowName, Sjis("アキ"));
  // The name is cut to its first 20 bytes.
  RunLine("@@name,ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_STREQ(speakerName, "ABCDEFGHIJKLMNOPQRST");
  // A name line with no field clears the speaker.
  RunLine("@@name");
  EXPECT_STREQ(speakerName, "");
}

// "center" stores the current background name, puts white.jpg in picture 0 and makes slot 1 appear
// again. "normal,black" puts the stored name back in picture 0 and clears it.
TEST_F(FlowTest, CentreAndNormalModesKeepTheBackground) {
  RunLine("@@back,./back/room.png");
  RunLine("@@message,A$emp$emp,center");
  EXPECT_TRUE(centreMode);
  EXPECT_TRUE(centreWhite);
  EXPECT_STREQ(savedBackgroundName, "./back/room.png");
  EXPECT_STREQ(charaImages[0].file, "./back/white.jpg");
  ASSERT_NE(FindSpriteSlot(1), nullptr);
  EXPECT_EQ(FindSpriteSlot(1)->state, kSpriteAppear);

  RunLine("@@message,B$emp$emp,normal,black");
  EXPECT_FALSE(centreMode);
  EXPECT_FALSE(centreWhite);
  EXPECT_STREQ(charaImages[0].file, "./back/room.png");
  EXPECT_STREQ(savedBackgroundName, "");

  // The remembered name was used up: a second "black" shows nothing new.
  RunLine("@@back,./back/sky.png");
  RunLine("@@message,C$emp$emp,normal,black");
  EXPECT_STREQ(charaImages[0].file, "./back/sky.png");

  // A file after "center" is shown in place of white.jpg, so centreWhite stays false.
  RunLine("@@message,D$emp$emp,center,./back/room.png");
  EXPECT_TRUE(centreMode);
  EXPECT_FALSE(centreWhite);
  EXPECT_STREQ(charaImages[0].file, "./back/room.png");

  // "normal" without "black" leaves no background sprite and a sprite count of 0.
  RunLine("@@message,E$emp$emp,normal");
  EXPECT_EQ(FindSpriteSlot(1), nullptr);
  EXPECT_EQ(spriteCount, 0);
}

TEST_F(FlowTest, MescatAppendsToTheMessage) {
  struct Case {
    const char* message;
    const char* append;
    const char* lines[3];
    int lastIndex;
  };
  const Case cases[] = {
      {"A$emp$emp", "x$y$z", {"Ax", "y", "z"}, 2},
      {"A$B$emp", "x$y$z", {"A", "Bx", "y"}, 2},
      {"A$B$C", "x$y$z", {"A", "B", "Cx"}, 2},
      {"A$emp$emp", "x$emp$z", {"Ax", "", ""}, 0},   // "emp" ends the append
  };
  for (const Case& c : cases) {
    ResetStory();
    RunLine(std::string("@@message,") + c.message);
    // Clearing the click wait and marking the text complete lets the test see mescat set both
    // again.
    waitForClick = 0;
    textComplete = true;
    EXPECT_EQ(RunLine(std::string("@@mescat,") + c.append), 1);
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(windowLines[i], c.lines[i]) << c.append << i;
    EXPECT_EQ(lastLineIndex, c.lastIndex);
    EXPECT_EQ(lastLineLength, static_cast<int>(std::strlen(c.lines[c.lastIndex])));
    EXPECT_EQ(waitForClick, 1);
    EXPECT_FALSE(textComplete);
  }

  // 50 characters plus 5 appended would make 55, but the line is held at 52 bytes.
  ResetStory();
  RunLine(std::string("@@message,") + std::string(50, 'a') + "$emp$emp");
  RunLine("@@mescat,bcdef$emp");
  EXPECT_EQ(std::strlen(windowLines[0]), 52u);
  EXPECT_EQ(lastLineLength, 52);
}

TEST_F(FlowTest, MescatRubiesAndSounds) {
  RunLine("@@ruby,r0$emp");
  RunLine("@@message,A$emp$emp");
  // Field 2 of mescat is ruby text, appended to the current ruby line: "r0" plus "s0".
  RunLine("@@mescat,x,s0");
  EXPECT_STREQ(rubyLines[0], "r0s0");
  RunLine("@@mescat,y,null$q");   // a first ruby part "null" appends nothing
  EXPECT_STREQ(windowLines[0], "Ax");

  ResetStory();
  // With "SE" in field 3, field 4 is loaded into the sound-effect ring and played, so the ring
  // index moves from 0 to 1.
  RunLine("@@message,A$emp$emp");
  RunLine("@@mescat,x,null,SE,./se/a.wav");
  EXPECT_EQ(seNextIndex, 1);
  EXPECT_EQ(GetSoundHandlePlayState(seHandles[0]), 1);
  // While replaying, the effect is still loaded into the ring, but it is not played.
  replaying = true;
  RunLine("@@mescat,x,null,./se/a.wav");   // any other word is itself the file
  EXPECT_EQ(seNextIndex, 2);
  EXPECT_EQ(GetSoundHandlePlayState(seHandles[1]), 0);
  replaying = false;

  // "BGM" makes field 4 the music: it is stored in bgmName and played.
  RunLine("@@mescat,x,null,BGM,./se/a.wav");
  EXPECT_STREQ(bgmName, "./se/a.wav");
  EXPECT_EQ(GetSoundHandlePlayState(bgmHandle), 1);
}

// goto sets currentLine to the index of the first matching label line. It clears the click wait
// unless the mouse is inside the guard box or scriptWait holds the story. A missing label returns
// 0, leaves currentLine at the line number passed to RunLine, and prints a diagnostic naming it.
TEST_F(FlowTest, GotoMovesToTheLabel) {
  SetScript({"@@message,a", "@@label one", "@@message,b", "@@label two", "@@label two"});
  struct Case {
    const char* line;
    int mouseX, mouseY;
    bool wait;
    int result;
    int currentLine;
    int waitForClickAfter;
  };
  const Case cases[] = {
      {"@@goto,two", 1500, 500, false, 1, 3, 0},   // the first of two labels
      {"@@goto,one", 100, 50, false, 1, 1, 1},     // in the guard box: the click wait stays
      {"@@goto,one", -5, 50, false, 1, 1, 0},      // left of the window is outside
      {"@@goto,one", 1500, 500, true, 1, 1, 1},    // an effect holds the story
      {"@@goto,nowhere", 1500, 500, false, 0, 2, 0},   // the line after it runs next
  };
  for (const Case& c : cases) {
    // The click wait is set again before each case so that each case shows whether goto cleared
    // it.
    waitForClick = 1;
    scriptWait = c.wait;
    SetMouse(c.mouseX, c.mouseY);
    PrintLog log;
    EXPECT_EQ(RunLine(c.line, 2), c.result) << c.line;
    EXPECT_EQ(scriptState.currentLine, c.currentLine) << c.line;
    EXPECT_EQ(waitForClick, c.waitForClickAfter) << c.line << " " << c.mouseX;
    EXPECT_EQ(log.Contains("指定したラベルが見つからなかったよ(2 行目)"), c.result == 0);
  }
}

// A jump to a label that is not there goes on with the line after it: the
// lines before are not played again and the story does not loop.
TEST_F(FlowTest, GotoToAMissingLabelGoesOnWithTheNextLine) {
  SetScript({"@@message,one$emp$emp", "@@message,two$emp$emp", "@@goto,nowhere",
             "@@message,three$emp$emp"});
  PrintLog log;
  // A result under the 200 bound is taken to show that the story ran out rather than looping back.
  EXPECT_LT(PlayStory(200), 200);
  EXPECT_STREQ(windowLines[0], "three");
  EXPECT_EQ(log.Count("スクリプトエラー：指定したラベルが見つからなかったよ(2 行目)\n"), 1);
  // The walk stops at 20 entries, so a cycle in the older links cannot hang the test.
  std::vector<std::string> shown;   // the backlog, newest first
  for (const BacklogEntry* e = backlogHead; e != nullptr && shown.size() < 20; e = e->older)
    shown.push_back(e->lines[0]);
  EXPECT_EQ(shown, (std::vector<std::string>{"three", "two", "one"}));
}

// Each field is "text@@label". A select sets choicePending and arms the row display with the
// texts.
TEST_F(FlowTest, SelectStoresChoicesAndArmsTheDisplay) {
  RunLine("@@select,East@@east,West@@west");
  EXPECT_EQ(choicePending, 1);
  EXPECT_EQ(choiceCount, 2);
  EXPECT_STREQ(choices[0].text, "East");
  EXPECT_STREQ(choices[0].label, "east");
  EXPECT_STREQ(choices[1].label, "west");
  EXPECT_EQ(choiceDisplayArmed, 1);
  EXPECT_STREQ(choiceRowTexts[1], "West");

  // Five choices are given and only the first four are kept.
  RunLine("@@select,a@@1,b@@2,c@@3,d@@4,e@@5");
  EXPECT_EQ(choiceCount, 4);
  EXPECT_STREQ(choices[3].label, "4");

  ResetStory();
  // A select with no fields returns 1 and arms nothing.
  EXPECT_EQ(RunLine("@@select"), 1);   // nothing to choose: the story does not wait
  EXPECT_EQ(choicePending, 0);
  EXPECT_EQ(choiceDisplayArmed, 0);
}

TEST_F(FlowTest, SelectKeepsDoubleByteCharactersWhoseTrailIsAnAtSign) {
  // 0x40 is also a trail byte: these texts must not be cut inside a character.
  const char* const texts[] = {"機械", "病院", "ァイ", "ア機"};
  for (const char* utf8 : texts) {
    ResetStory();
    const std::string text = Sjis(utf8);
    RunLine("@@select," + text + "@@go," + Sjis("院") + "@@back");
    EXPECT_EQ(choices[0].text, text) << utf8;
    EXPECT_STREQ(choices[0].label, "go") << utf8;
    EXPECT_EQ(choices[1].text, Sjis("院")) << utf8;
    EXPECT_STREQ(choices[1].label, "back") << utf8;
  }
  // Called directly, the splitter gets a field that starts with "@@" and has three '@' before the
  // label. The expected result is the single character as the text and "x" as the label.
  char text[53], label[53];
  SplitChoiceField(("@@" + Sjis("機") + "@@@x").c_str(), text, sizeof text, label, sizeof label);
  EXPECT_EQ(std::string(text), Sjis("機"));
  EXPECT_STREQ(label, "x");
}

TEST_F(FlowTest, NescriptLoadsTheNextScript) {
  ASSERT_TRUE(Dir().WriteScript("script/next.rvk5", {"@@message,n1", "@@message,n2", "@@end"}));
  overlayEffect = kEffectBlue;
  centreMode = true;
  viewpoint = 2;
  RunLine("@@name,Aki");
  EXPECT_EQ(RunLine("@@nescript,./script/next.rvk5", 9), 1);
  EXPECT_EQ(scriptState.lineCount, 3);
  EXPECT_EQ(scriptState.currentLine, -1);
  EXPECT_STREQ(scriptState.lines[0], "@@message,n1");
  EXPECT_STREQ(scriptState.name, "./script/next.rvk5");
  EXPECT_EQ(overlayEffect, 0);
  EXPECT_FALSE(centreMode);
  EXPECT_EQ(viewpoint, 0);
  EXPECT_EQ(transitionMode, 1);
  // The story goes on in the next script: its speaker speaks on.
  RunLine("@@message,n1$emp$emp");
  EXPECT_STREQ(windowName, "Aki");
}

// A script that cannot be opened keeps its diagnostic and leaves the story
// for the title as "@@end" and '@' do: the music stops, and the CG, the
// filter, the backlog and auto mode are gone. In the story and while the
// title's resume replays lines alike.
TEST_F(FlowTest, NescriptToAScriptThatCannotBeOpenedLeavesTheStoryForTheTitle) {
  for (bool replay : {false, true}) {
    SCOPED_TRACE(replay ? "replaying" : "in the story");
    ResetStory();
    currentScene = kSceneStory;
    storyStopped = false;
    replaying = replay;
    RunLine("@@bgm,./se/a.wav");
    RunLine("@@cg,cg00,1");
    RunLine("@@filter,blue");
    RunLine("@@message,A$emp$emp");
    autoMode = true;
    ASSERT_EQ(GetSoundHandlePlayState(bgmHandle), 1);
    ASSERT_TRUE(cgOverlayOn && blueFlag && backlogHead != nullptr);
    PrintLog log;
    EXPECT_EQ(RunLine("@@nescript,./script/missing.rvk5", 5), 1);
    // Replay is switched off before the checks, so the next pass starts from the state ResetStory
    // gives.
    replaying = false;
    EXPECT_TRUE(log.Contains("あれ？スクリプト./script/missing.rvk5を読み込めなかったよ"));
    EXPECT_EQ(currentScene, kSceneTitle);
    EXPECT_TRUE(storyStopped);
    EXPECT_EQ(scriptState.lineCount, 0);
    EXPECT_EQ(GetSoundHandlePlayState(bgmHandle), 0);
    EXPECT_FALSE(cgOverlayOn);
    EXPECT_FALSE(blueFlag);
    EXPECT_EQ(overlayEffect, 0);
    EXPECT_EQ(backlogHead, nullptr);
    EXPECT_FALSE(autoMode);
  }
}

TEST_F(FlowTest, ChimeHoldsTheStoryUnlessReplaying) {
  RunLine("@@chaim");
  EXPECT_EQ(waitForClick, 1);
  EXPECT_TRUE(inputLock);
  // The last input time is set 6000 ms in the past.
  EXPECT_EQ(lastInputTime, GetMillisecondCounter() - 6000);
  EXPECT_FALSE(scriptWait);

  // The wait lasts while a chime plays: none that never loaded, and the
  // story's chime test ends it once the chime stops.
  ResetStory();
  // chimeSound -1 stands for a chime that never loaded, so "wait" finds nothing playing and does
  // not hold the story.
  chimeSound = -1;
  RunLine("@@chaim,wait");
  EXPECT_FALSE(scriptWait);
  ResetStory();
  chimeSound = LoadSoundFile("./se/a.wav", 3, -1);
  RunLine("@@chaim,wait");
  EXPECT_TRUE(scriptWait);
  EXPECT_EQ(GetSoundHandlePlayState(chimeSound), 1);
  StopSoundHandle(chimeSound);
  // One step of a single-label script runs the story's chime test, which ends the wait now that
  // the chime has stopped.
  SetScript({"@@label"});
  PlayStory(1);
  EXPECT_FALSE(scriptWait);
  DeleteKitHandle(chimeSound, 0);
  chimeSound = -1;

  // While replaying, the chime prints its diagnostic, holds nothing and locks no input.
  ResetStory();
  replaying = true;
  PrintLog log;
  EXPECT_EQ(RunLine("@@chaim,wait"), 1);
  EXPECT_TRUE(log.Contains("変わったチャイムっぽい！"));
  EXPECT_FALSE(scriptWait);
  EXPECT_EQ(waitForClick, 0);
  EXPECT_FALSE(inputLock);
}

class MovieTest : public ScriptTest {
 protected:
  // Both movies are written once for the whole suite, with four frames and no audio.
  static void SetUpTestSuite() {
    media_fixtures::MovieSpec params;
    params.frames = 4;
    params.audio = media_fixtures::AudioCodec::None;
    const auto movie = media_fixtures::MakeMp4(params);
    media_fixtures::WriteBytes(Dir().File("09/Opening.mp4"), movie);
    media_fixtures::WriteBytes(Dir().File("09/Ending.mp4"), movie);
  }
  // Sums all ten flag columns over every T_CG row, so each set flag adds 1.
  static long long Flags() {
    return Dir().QueryInt("SELECT SUM(flg1 + flg2 + flg3 + flg4 + flg5 + flg6 + flg7 + flg8 + "
                          "flg9 + flg10) FROM T_CG");
  }
};

// The handle is deleted at the end so the open movie does not outlive the test.
TEST_F(MovieTest, OpeningMovieStartsItsScene) {
  RunLine("@@op");
  EXPECT_EQ(currentScene, kSceneOpeningMovie);
  EXPECT_NE(movieHandle, -1);
  DeleteKitHandle(movieHandle, 0);
}

// A bare "@@end" returns to the title. The script position goes back to -1, the music name becomes
// "NULL", the window is emptied, the window name becomes "mess", and no gallery flags are set.
TEST_F(MovieTest, EndingReturnsToTitleAndUnlocksTheGalleryForARoute) {
  Dir().Exec("UPDATE T_CG SET flg1 = 0, flg2 = 0, flg3 = 0, flg4 = 0, flg5 = 0, flg6 = 0, "
             "flg7 = 0, flg8 = 0, flg9 = 0, flg10 = 0");
  CopyBounded(speakerName, "Aki");
  RunLine("@@message,A$B$emp");
  RunLine("@@end", 12);
  EXPECT_EQ(currentScene, kSceneTitle);
  EXPECT_EQ(scriptState.currentLine, -1);
  EXPECT_STREQ(bgmName, "NULL");
  EXPECT_STREQ(windowLines[0], "");
  EXPECT_STREQ(windowName, "mess");
  EXPECT_EQ(Flags(), 0);

  // With a movie and the "usa" route, the ending movie scene starts and all ten flags are set in
  // each of the four fixture rows, giving 40.
  RunLine("@@end,./09/Ending.mp4,usa");
  EXPECT_EQ(currentScene, kSceneEndingMovie);
  EXPECT_NE(movieHandle, -1);
  EXPECT_EQ(Flags(), 4 * 10);   // every fixture row has a cg_id in 0..12
  DeleteKitHandle(movieHandle, 0);

  Dir().Exec("UPDATE T_CG SET flg1 = 0, flg2 = 0, flg3 = 0, flg4 = 0, flg5 = 0, flg6 = 0, "
             "flg7 = 0, flg8 = 0, flg9 = 0, flg10 = 0");
  // Another route word sets no flags.
  RunLine("@@end,./09/Ending.mp4,other");
  EXPECT_EQ(Flags(), 0);
  DeleteKitHandle(movieHandle, 0);

  // Even with a movie file that cannot be found, the "bst" route enters the ending scene and sets
  // the flags.
  RunLine("@@end,./09/missing.mp4,bst");
  EXPECT_EQ(currentScene, kSceneEndingMovie);
  EXPECT_EQ(Flags(), 40);
}

TEST_F(MovieTest, MissingOpeningMovieLeavesTheStoryRunning) {
  // The opening movie is renamed away for one command and restored before the checks, so the
  // suite's other tests still find it.
  std::filesystem::rename(Dir().File("09/Opening.mp4"), Dir().File("09/Opening.bak"));
  RunLine("@@op");
  std::filesystem::rename(Dir().File("09/Opening.bak"), Dir().File("09/Opening.mp4"));
  EXPECT_EQ(currentScene, kSceneStory);
  EXPECT_FALSE(storyStopped);
}

}  // namespace
}  // namespace script_test
