// The script interpreter: dispatch, message and flow commands.
#include "interpreter.h"

#include <cstring>

#include "backlog.h"
#include "choices.h"
#include "cockpit.h"
#include "core/codepage.h"
#include "database.h"
#include "effects.h"
#include "kit/kit.h"
#include "load_game.h"
#include "main_loop.h"
#include "message_window.h"
#include "script.h"
#include "settings.h"
#include "sjis_text.h"
#include "sound.h"
#include "stage.h"
#include "startup.h"
#include "story_input.h"
#include "text.h"

// The speaker passed with every message to the backlog and the message window. It is kept across
// "@@nescript" switches and cleared only by StartInterpreterAfresh or ResetInterpreterState.
char speakerName[21] = "";
char savedBackgroundName[200] = "";
bool centreMode = false;
bool centreWhite = false;

// The values of the definitions above.
void ResetInterpreterState() {
  std::memset(speakerName, 0, sizeof speakerName);
  std::memset(savedBackgroundName, 0, sizeof savedBackgroundName);
  centreMode = false;
  centreWhite = false;
}

// Unlike ResetInterpreterState, this leaves centreMode and centreWhite as they are.
void StartInterpreterAfresh() {
  std::memset(speakerName, 0, sizeof speakerName);
  std::memset(savedBackgroundName, 0, sizeof savedBackgroundName);
}

// The first entry whose word matches runs. Words are compared whole up to kTokenSize, so
// "@@charaload" does not match "@@chara": the two differ at the byte after "chara", where one has
// 'l' and the other its terminator.
const ScriptCommand kScriptCommands[43] = {
    {"@@message", RunMessageCommand},
    {"@@name", RunNameCommand},
    {"@@chara", RunCharaCommand},
    {"@@back", RunBackCommand},
    {"@@ruby", RunRubyCommand},
    {"@@quake", RunQuakeCommand},
    {"@@fall", RunFallCommand},
    {"@@charaload", RunCharaloadCommand},
    {"@@cg", RunCgCommand},
    {"@@move", RunMoveCommand},
    {"@@pintout", RunPintoutCommand},
    {"@@attack", RunAttackCommand},
    {"@@blood", RunBloodCommand},
    {"@@shoot", RunShootCommand},
    {"@@filter", RunFilterCommand},
    {"@@changeface", RunChangefaceCommand},
    {"@@delchara", RunDelcharaCommand},
    {"@@hide", RunHideCommand},
    {"@@alldel", RunAlldelCommand},
    {"@@seload", RunSeloadCommand},
    {"@@sestop", RunSestopCommand},
    {"@@seplay", RunSeplayCommand},
    {"@@bgm", RunBgmCommand},
    {"@@mescat", RunMescatCommand},
    {"@@chView", RunChViewCommand},
    {"@@armerOn", RunArmerOnCommand},
    {"@@armerOff", RunArmerOffCommand},
    {"@@ecm", RunEcmCommand},
    {"@@usaMode", RunUsaModeCommand},
    {"@@comWindow", RunComWindowCommand},
    {"@@zoomWin", RunZoomWinCommand},
    {"@@usaAlart", RunUsaAlartCommand},
    {"@@blink", RunBlinkCommand},
    {"@@timePassed", RunTimePassedCommand},
    {"@@zoom", RunZoomCommand},
    {"@@run", RunRunCommand},
    {"@@nescript", RunNescriptCommand},
    {"@@select", RunSelectCommand},
    {"@@goto", RunGotoCommand},
    {"@@chaim", RunChaimCommand},
    {"@@op", RunOpCommand},
    {"@@end", RunEndCommand},
    {"@@label", RunLabelCommand},
};

int ExecuteScriptLine(const char* line, ScriptState* state) {
  // A null state falls back to the global script state.
  if (state == nullptr) state = &scriptState;
  // The story runs a line only once the effects it waits for are over; the
  // replay runs its lines without frames, so it ends them first.
  if (replaying) FinishHeldEffects();
  // A null line is split as an empty one; its field 0 is then "", and the line does nothing and
  // returns 0.
  SplitLine(line != nullptr ? line : "", fieldTokens, ",", kTokenCount);
  const char* word = ScriptField(0);
  if (word[0] == '\0') return 0;
  for (const ScriptCommand& command : kScriptCommands) {
    // The command's own result is passed back. An unknown word is logged with the current line and
    // gives 0.
    if (std::strncmp(word, command.word, kTokenSize) == 0) return command.run(state);
  }
  GamePrint("スクリプトエラー(%d行目)\n", state->currentLine);
  return 0;
}

const char* ScriptField(int index) {
  // Callers may compare or index the result without a null check, because an absent or
  // out-of-range field reads as "".
  if (index < 0 || index >= kTokenCount || fieldTokens[index] == nullptr) return "";
  return fieldTokens[index];
}

bool HasScriptField(int index) { return ScriptField(index)[0] != '\0'; }

int ScriptFieldNumber(int index) { return TextToInt(ScriptField(index)); }

bool ScriptFieldIs(int index, const char* word) {
  // Both strings are compared up to kTokenSize bytes, so "on" does not match "one".
  return std::strncmp(ScriptField(index), word, kTokenSize) == 0;
}

const char* TokenPart(char* const* tokens, int index) {
  if (index < 0 || index >= kTokenCount || tokens[index] == nullptr) return "";
  return tokens[index];
}

// For example, "Go@@@label1" gives the text "Go" and the label "label1". "@@Go" gives the text
// "Go" and an empty label. A third part is ignored. Each step moves over a whole character, so a
// double-byte character whose second byte is 0x40 stays in one part.
void SplitChoiceField(const char* field, char* text, std::size_t textSize, char* label,
                      std::size_t labelSize) {
  // Parts are separated by runs of '@' characters. A 0x40 byte that is the
  // trail byte of a double-byte character belongs to its character.
  const char* parts[2] = {"", ""};
  std::size_t lengths[2] = {0, 0};
  int found = 0;
  const char* p = field != nullptr ? field : "";
  while (*p != '\0' && found < 2) {
    while (*p == '@') ++p;   // leading delimiters make no part
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && *p != '@') p += core::SjisCharLength(p);
    parts[found] = start;
    lengths[found] = static_cast<std::size_t>(p - start);
    ++found;
  }
  CopyPrefix(text, textSize, parts[0], lengths[0]);
  CopyPrefix(label, labelSize, parts[1], lengths[1]);
}

void StartScriptBgm(const char* file, bool play) {
  GamePrint("%s をBGMとして流すよ、音量に気をつけてね\n", SjisForPrint(file));
  // The current BGM is stopped first. A handle that is fading is deleted and set to -1 here, so
  // the check below does not delete it a second time.
  StopSoundHandle(bgmHandle);
  if (bgmFading) {
    DeleteKitHandle(bgmHandle, 0);
    bgmHandle = -1;
    bgmFading = false;
    fadeVolume = 0.0f;
  }
  // Any other held handle above 0 is deleted before the new file takes its place.
  if (bgmHandle > 0) DeleteKitHandle(bgmHandle, 0);
  bgmHandle = LoadSoundFile(file, 3, -1);
  SetSoundHandleVolume(PlayedVolume(bgmVolume), bgmHandle);
  if (play) PlaySoundHandle(bgmHandle, 3, 1);
  // bgmName takes the file even if loading it failed.
  CopyBounded(bgmName, file);
}

namespace {

// The first three "$" parts of a field; "emp" or an absent part is empty
// unless keepEmp (the append command stops at a line that is exactly "emp").
void SplitMessageLines(const char* field, char lines[3][kMessageLineSize], bool keepEmp,
                       bool* isEmp = nullptr) {
  // The field may split into up to ten parts, but only the first three become lines. isEmp
  // records, for each line, whether its part was exactly "emp", even when the line is stored as
  // that word.
  SplitLine(field, partTokens, "$", 10);
  for (int i = 0; i < 3; ++i) {
    const char* part = TokenPart(partTokens, i);
    const bool emp = std::strcmp(part, "emp") == 0;
    if (isEmp != nullptr) isEmp[i] = emp;
    CopyBounded(lines[i], kMessageLineSize, emp && !keepEmp ? "" : part);
  }
}

// Registers a background picture as image 1 and shows it in slot 1.
void ShowBackgroundPicture(const char* file) {
  // The background always uses image id 1 in slot 1 at the origin, as "@@back" and centre messages
  // do.
  RegisterCharaImage(1, file);
  ShowCharaImage(1, 1, 0, 0, 1);
}

}  // namespace

int RunMessageCommand(ScriptState* state) {
  (void)state;
  // While skipping, any pending ruby is dropped, so it is not attached to a message that passes by
  // unseen.
  if (skipping) rubyFlag = false;

  char lines[3][kMessageLineSize];
  bool emp[3];
  SplitMessageLines(ScriptField(1), lines, false, emp);
  // last is the index of the last line not marked "emp"; if all three are "emp", it stays 0. For
  // example, "a$b$emp" gives last = 1, so the backlog receives two lines. "emp$b" also gives two,
  // because a gap before the last line still counts.
  int last = 0;
  for (int i = 0; i < 3; ++i) {
    if (!emp[i]) last = i;
  }
  // The end length is that of the line as stored, after any cut.
  const int endLength = static_cast<int>(std::strlen(lines[last]));
  lastLineLength = endLength;
  lastLineIndex = last;

  // A centre message empties the stage and shows field 3 as the background. Without field 3 it
  // shows white and remembers the background file from charaImages[0], so that "normal,black" can
  // bring it back.
  if (ScriptFieldIs(2, "center")) {
    ClearSpriteSlots();
    spriteCount = 0;
    centreMode = true;
    GamePrint("センターだよ、せんたー！\n");
    if (HasScriptField(3)) {
      GamePrint("%s\n", SjisForPrint(ScriptField(3)));
      RegisterCharaImage(1, ScriptField(3));
    } else {
      CopyBounded(savedBackgroundName, charaImages[0].file);
      RegisterCharaImage(1, "./back/white.jpg");
      centreWhite = true;
    }
    ShowCharaImage(1, 1, 0, 0, 1);
  } else if (ScriptFieldIs(2, "normal")) {
    centreMode = false;
    centreWhite = false;
    if (!HasScriptField(3)) {
      ClearSpriteSlots();
      spriteCount = 0;
    } else if (ScriptFieldIs(3, "black")) {
      if (savedBackgroundName[0] != '\0') ShowBackgroundPicture(savedBackgroundName);
    } else {
      ShowBackgroundPicture(ScriptField(3));
    }
    savedBackgroundName[0] = '\0';
  }

  AddBacklogEntry(speakerName, lines, endLength, last + 1);
  SetMessageText(speakerName, lines);
  textComplete = false;
  // Skipping leaves waitForClick as it was, so the story does not stop at this line.
  if (!skipping) waitForClick = 1;
  return 1;
}

int RunNameCommand(ScriptState* state) {
  (void)state;
  CopyBounded(speakerName, ScriptField(1));
  return 1;
}

// Only the first three "$" parts are kept, with "emp" read as an empty line. The command returns 0
// while still setting rubyFlag.
int RunRubyCommand(ScriptState* state) {
  (void)state;
  SplitLine(ScriptField(1), partTokens, "$", 10);
  for (int i = 0; i < 3; ++i) {
    const char* part = TokenPart(partTokens, i);
    CopyBounded(rubyLines[i], kRubyLineSize, std::strcmp(part, "emp") == 0 ? "" : part);
  }
  rubyFlag = true;
  return 0;
}

int RunMescatCommand(ScriptState* state) {
  (void)state;
  // If field 3 is "SE" or "BGM", field 4 names the file; any other word in field 3 is itself the
  // sound-effect file. BGM is still loaded during replay but not started, and sound effects stay
  // silent while skipping or replaying.
  if (HasScriptField(3)) {
    const bool playSe = !skipping && !replaying;
    if (ScriptFieldIs(3, "SE")) {
      LoadSoundEffectIntoRing(ScriptField(4), playSe);
    } else if (ScriptFieldIs(3, "BGM")) {
      StartScriptBgm(ScriptField(4), !replaying);
    } else {
      LoadSoundEffectIntoRing(ScriptField(3), playSe);
    }
  }

  char lines[3][kMessageLineSize];
  // "emp" is kept as written here, because AppendMessageText stops at a line that is exactly that
  // word.
  SplitMessageLines(ScriptField(1), lines, true);

  // The rubies are static and persist between calls; the branch without ruby empties all three
  // before appending.
  static char rubies[3][kRubyLineSize];
  if (HasScriptField(2) && !ScriptFieldIs(2, "null")) {
    SplitLine(ScriptField(2), rubyTokens, "$", kTokenCount);
    // A ruby field whose first part is "null" ends the command before any text is appended.
    if (std::strcmp(TokenPart(rubyTokens, 0), "null") == 0) return 1;
    for (int i = 0; i < 3; ++i) CopyPrefix(rubies[i], kRubyLineSize, TokenPart(rubyTokens, i), 53);
    AppendMessageText(lines, rubies, true);
  } else {
    for (auto& ruby : rubies) ruby[0] = '\0';
    AppendMessageText(lines, rubies, false);
  }
  return 1;
}

int RunNescriptCommand(ScriptState* state) {
  GamePrint("シナリオファイル%s に移動するよ\n", SjisForPrint(ScriptField(1)));
  // Before the switch, the transition goes back to its black cover, centre mode and any screen
  // filter are cleared, and the viewpoint returns to 0 with the HUD reset.
  StartAttackEffect("", 1, 0);
  centreMode = false;
  overlayEffect = 0;
  SetViewpoint(0);
  ResetHudState();
  // The path is copied first: loading replaces the line the field came from.
  static char path[kTokenSize];
  CopyBounded(path, ScriptField(1));
  if (LoadScript(path, state) != 0) {
    // The story cannot go on: it is left for the title as every other way
    // there leaves it (the music stops, the stage, backlog and buttons are
    // cleared), so that Start begins from a fresh title.
    ReturnToTitle();
  }
  // This is set whether loading succeeded or not.
  state->currentLine = -1;
  return 1;
}

int RunSelectCommand(ScriptState* state) {
  (void)state;
  int count = 0;
  // Fields 1 onward are read, with empty fields skipped, up to four choices. For example,
  // "@@select,A@a,,B@b" gives two choices.
  for (int i = 1; i < kTokenCount && count < 4; ++i) {
    if (!HasScriptField(i)) continue;
    ChoiceRecord& choice = choices[count];
    SplitChoiceField(ScriptField(i), choice.text, sizeof choice.text, choice.label,
                     sizeof choice.label);
    GamePrint("%s %s\n", SjisForPrint(choice.text), SjisForPrint(choice.label));
    ++count;
  }
  for (int j = 1; j <= count; ++j) {
    GamePrint("条件 %d: %sをセットするね\n", j, SjisForPrint(choices[j - 1].text));
  }
  // The count is stored even when it is zero, so choices from an earlier select are not offered
  // again.
  choiceCount = count;
  if (count == 0) {
    // Nothing could be clicked: the story goes on instead of waiting for ever.
    GamePrint("選択肢がひとつもないみたいだね(%d行目)\n", state->currentLine);
    return 1;
  }
  choicePending = 1;
  ArmChoiceDisplay();
  return 1;
}

int RunGotoCommand(ScriptState* state) {
  // The label is looked up before the mouse is read, but the jump happens only after waitForClick
  // is decided.
  const int line = FindLabel(ScriptField(1), state);
  int x = 0, y = 0;
  GetMousePosition(&x, &y);
  // The wait for a click is dropped unless the pointer is inside the guard box or a script wait is
  // in force.
  if (!IsMouseInGuardBox(x, y) && !scriptWait) waitForClick = 0;
  if (line != -1) {
    state->currentLine = line;
    return 1;
  }
  // The story goes on with the next line: starting it again would only come
  // back here.
  GamePrint("スクリプトエラー：指定したラベルが見つからなかったよ(%d 行目)\n", state->currentLine);
  return 0;
}

int RunChaimCommand(ScriptState* state) {
  (void)state;
  GamePrint("変わったチャイムっぽい！\n");
  // During replay the chime neither plays nor holds the story, and input is left unlocked.
  if (replaying) return 1;
  SetSoundHandleVolume(PlayedVolume(seVolume), chimeSound);
  PlaySoundHandle(chimeSound, 1, 1);
  // The story's chime test ends the wait once the chime stops; a chime that
  // does not play (never loaded) holds nothing.
  if (ScriptFieldIs(1, "wait") && GetSoundHandlePlayState(chimeSound) == 1) HoldStory(kHoldChime);
  // The lock is released by a scene loop once Enter and the left button are both up, as the
  // gallery's loop does.
  inputLock = true;
  waitForClick = 1;
  lastInputTime = GetMillisecondCounter() - 6000;
  return 1;
}

int RunOpCommand(ScriptState* state) {
  (void)state;
  // A load failure returns -1 from LoadGraphFile; only a loaded movie changes the scene.
  movieHandle = LoadGraphFile("./09/Opening.mp4", 0);
  if (movieHandle == -1) {
    // Without the movie the story simply goes on.
    GamePrint("うーん、動画ファイルが読み込めないみたいだ\n");
    return 1;
  }
  GamePrint("動画ファイルは準備できたよ\n");
  SetGraphMovieVolume(PlayedVolume(bgmVolume), movieHandle);
  PlayGraphMovie(movieHandle, 1, 0);
  currentScene = kSceneOpeningMovie;
  lastInputTime = GetMillisecondCounter();
  return 1;
}

int RunEndCommand(ScriptState* state) {
  GamePrint("このルートはここで終わりだよ\n");
  ClearMessageWindow();
  // The BGM is stopped and deleted before ReturnToTitle. bgmName is set to "NULL" after it, so
  // that value is what remains.
  StopSoundHandle(bgmHandle);
  DeleteKitHandle(bgmHandle, 0);
  ReturnToTitle();
  CopyBounded(bgmName, "NULL");
  state->currentLine = -1;
  scriptWait = false;
  overlayEffect = 0;
  // With no movie named, the story goes straight to the title scene.
  if (!HasScriptField(1)) {
    currentScene = kSceneTitle;
    return 1;
  }
  movieHandle = LoadGraphFile(ScriptField(1), 0);
  if (movieHandle != -1) {
    GamePrint("動画ファイルは準備できたよ\n");
    SetGraphMovieVolume(PlayedVolume(bgmVolume), movieHandle);
  } else {
    GamePrint("うーん、動画ファイルが読み込めないみたいだ\n");
    DeleteKitHandle(movieHandle, 0);
    storyStopped = true;
    ReturnToTitle();
  }
  PlayGraphMovie(movieHandle, 1, 0);
  currentScene = kSceneEndingMovie;

  sqlite3* db = nullptr;
  OpenGameDatabase(kDescriptionDatabase, &db);
  // If field 2 is any of these four words, all ten flags are set for the rows with cg_id 0 to 12.
  // The database is opened and closed whatever field 2 holds.
  if (ScriptFieldIs(2, "usa") || ScriptFieldIs(2, "maf") || ScriptFieldIs(2, "bst") ||
      ScriptFieldIs(2, "wav")) {
    ExecStatement(db,
                  "UPDATE t_cg SET flg1 = 1, flg2 = 1, flg3 = 1, flg4 = 1, flg5 = 1, flg6 = 1, "
                  "flg7 = 1, flg8 = 1, flg9 = 1, flg10 = 1 WHERE cg_id BETWEEN 0 AND 12;");
  }
  CloseGameDatabase(db);
  return 1;
}

// A label line is a jump target for "@@goto" and does nothing when it is reached, returning 1.
int RunLabelCommand(ScriptState* state) {
  (void)state;
  return 1;
}
