// The demo's route scripts, as UTF-8 text lines. maf is the route the title
// starts: a short story that runs every command word of the script language
// in each of its forms; the other routes are short side stories.
#include <string>
#include <vector>

#include "content_builder.h"

namespace make_content {

// The header ties these thirteen names to T_CG cg_id 0..12 in list order, so "hangar" is 0 and
// "sortie" is 1. The "@@cg,<name>,1" lines in Maf pick rows by these strings, so renaming or
// reordering an entry changes which row a script line reaches.
const std::vector<std::string>& CgNames() {
  static const std::vector<std::string> names = {
      "hangar", "sortie", "sky",   "cockpit", "sunset", "mina",  "kai",
      "operator", "enemy", "memory", "rain",  "night",  "ending"};
  return names;
}

// The header maps each name to the t_scenario row "./script/<name>.rvk5", with maf first.
// RouteScript has a branch for each of these seven names; a name added here without a branch there
// gets an empty script.
const std::vector<std::string>& RouteNames() {
  static const std::vector<std::string> names = {"maf", "bst", "gpv", "mim", "nez", "usa", "wav"};
  return names;
}

namespace {

// Asset paths in these lines must match files the other builders write. Music-room names that end
// in a blank lose it in the file name: MusicNames gives "出撃 ", media writes "bgm/出撃.mp3", and the
// "@@mescat" line below plays "./bgm/出撃.mp3". "格納庫の朝" has no blank and keeps its full name.
std::vector<std::string> Maf() {
  // Lines run in play order, and jump targets rely on labels further down. "@@goto,briefing" skips
  // the next message to "@@label briefing". The "@@select" choice names main_route and detour, and
  // the detour branch leaves through "@@nescript,./script/nez.rvk5", the nez route's own script
  // file.
  return {
      // Opening movie, morning in the hangar.
      "@@op",
      "@@bgm,./bgm/格納庫の朝.mp3",
      "@@back,./back/hangar.jpg",
      "@@name,mess",
      "@@message,星屑基地、午前六時。$格納庫に朝の光が差し込んでいる。$emp",
      "@@chara,200,80,3,3,./08/mina_normal.png",
      "@@name,ミナ",
      "@@ruby,ほしくず$emp$emp",
      "@@message,おはよう、星屑の試験飛行だね。$emp$emp",
      "@@mescat,緊張してる？$emp$emp,null,SE,./se/Rabit.mp3",
      "@@chara,1100,80,4,4,./08/kai_normal.png",
      "@@name,カイ",
      "@@message,緊張なんてしてない。$機体の最終点検をしていただけだ。$emp",
      "@@changeface,3,5,./08/mina_smile.png",
      "@@name,ミナ",
      "@@message,ふふ、顔に書いてあるよ。$emp$emp",
      "@@mescat,点検表を見せて。$emp$emp,てんけんひょう$emp$emp,./se/door.ogg",
      "@@move,4",
      "@@seload,./se/door.ogg",
      "@@seplay,0",
      "@@name,mess",
      "@@message,扉の開く音がして、警報灯が回り始めた。$emp$emp",
      "@@quake,s",
      "@@seload,./se/alarm.mp3",
      "@@sestop",
      "@@changeface,4,6,./08/kai_angry.png",
      "@@name,カイ",
      "@@message,警報だと？　こんな朝から何事だ。$emp$emp",
      "@@quake,l",
      "@@goto,briefing",
      "@@message,この行は読み飛ばされる。$emp$emp",
      "@@label briefing",
      "@@name,mess",
      "@@message,寄り道をしてもいいし、$まっすぐ格納庫の奥へ向かってもいい。$emp",
      "@@select,まっすぐ向かう@@main_route,寄り道する@@detour",
      "@@label detour",
      "@@name,mess",
      "@@message,寄り道の先には別の物語が待っている。$emp$emp",
      "@@nescript,./script/nez.rvk5",
      "@@label main_route",
      // Into the corridor.
      "@@name,mess",
      "@@message,二人は格納庫の奥へ走った。$emp$emp",
      "@@back,./back/corridor.jpg,bstop",
      "@@charaload,5,5,200,80",
      "@@move,5",
      "@@fall,6",
      "@@name,カイ",
      "@@message,うわっ、段差が……！$emp$emp",
      "@@quake",
      "@@hide,6",
      "@@delchara,5",
      "@@name,mess",
      "@@message,通路の先は、朝焼けの空へ続いていた。$emp$emp",
      // The sky: focus, zoom and blink.
      "@@back,./back/sky.jpg,pout",
      "@@bgm,./bgm/蒼い空.mp3,noLoop",
      "@@pintout",
      "@@message,空がまぶしい。$emp$emp",
      "@@zoom,11,2",
      "@@message,遠くに小さな機影が見える。$emp$emp",
      "@@zoom,0,1",
      "@@blink,3,2,true",
      "@@message,光が三度、瞬いた。$emp$emp",
      // A memory: past and blue filters.
      "@@back,./back/room.jpg,past",
      "@@message,一年前の記憶。$emp$emp",
      "@@filter,normal",
      "@@filter,past",
      "@@message,あの日も、同じ警報が鳴っていた。$emp$emp",
      "@@back,./back/room.jpg,now",
      "@@back,./back/sky.jpg,blue",
      "@@message,青く沈んだ空。$emp$emp",
      "@@filter,UnBlue",
      "@@filter,blue",
      "@@filter,UnBlue",
      "@@timePassed",
      "@@message,そして、時は流れて。$emp$emp",
      // Centre mode.
      "@@message,センター表示の場面。$emp$emp,center",
      "@@message,星屑の格納庫$emp$emp,center,./back/sunset.jpg",
      "@@message,通常の表示に戻った。$emp$emp,normal,black",
      "@@message,もう一度、通常の表示。$emp$emp,normal",
      "@@timePassed,./back/sunset.jpg",
      "@@message,日が傾いていく。$emp$emp",
      "@@back,null",
      "@@message,暗転。$emp$emp",
      // The cockpit.
      "@@back,./back/cockpit.jpg",
      "@@bgm,./bgm/battle.ogg",
      "@@chView",
      "@@message,コックピットからの視点。$emp$emp",
      "@@chView,3",
      "@@message,通信パネルの視点。$emp$emp",
      "@@chView,1",
      "@@armerOn",
      "@@message,システム起動。$emp$emp",
      "@@usaMode,standBy,on,highFration,on",
      "@@usaMode,supression,on",
      "@@mescat,抑制モード、作動。$emp$emp,null,BGM,./bgm/出撃.mp3",
      "@@seload,./se/サプレッション.mp3",
      "@@ecm,on",
      "@@comWindow,./back/operator.png",
      "@@name,管制",
      "@@message,こちら管制、聞こえるか。$emp$emp",
      "@@chaim,wait",
      "@@chaim",
      "@@zoomWin,./back/enemy_zoom.png",
      "@@message,敵機を確認した。$emp$emp",
      "@@zoomWin,off",
      "@@zoomWin,800,300,320,180",
      "@@zoomWin,off",
      "@@comWindow,off",
      "@@usaAlart,on",
      "@@name,mess",
      "@@message,損傷警告！$emp$emp",
      "@@shoot,3,500$800,./se/shot.wav",
      "@@run",
      "@@message,回避行動！$emp$emp",
      "@@run,stop",
      "@@usaAlart,off",
      "@@attack,./back/sky.jpg,2,10,./se/impact.wav",
      "@@attack,./back/sunset.jpg,3,10",
      "@@attack",
      "@@blood",
      "@@message,被弾……まだ動ける。$emp$emp",
      "@@ecm,off",
      "@@usaMode,highFration,off,supression,off,standBy,off",
      "@@seload,./se/尊厳維持装置.mp3",
      "@@armerOff",
      // Home again.
      "@@back,./back/sunset.jpg,pout,bstop",
      "@@alldel",
      "@@chara,650,80,7,7,./08/mina_smile.png",
      "@@name,ミナ",
      "@@message,おかえり、星屑。$emp$emp",
      "@@delchara,7",
      // Event pictures stay until the route ends.
      "@@cg,hangar,1",
      "@@bgm,NULL",
      "@@name,mess",
      "@@message,あの朝の格納庫を思い出す。$emp$emp",
      "@@cg,sortie,1",
      "@@message,夕焼けの滑走路に、星屑が帰還した。$emp$emp",
      "@@label,ending",
      "@@end,./09/Ending.mp4,maf",
  };
}

// A short route: a background, music, two messages and the end.
std::vector<std::string> Short(const std::string& title, const std::string& back,
                               const std::string& bgm, const std::string& endLine) {
  // The result is always six lines: music, background, the "mess" speaker, the title message, a
  // fixed closing message, and endLine copied as given. That last line lets RouteScript choose
  // between a bare "@@end" and one that names the ending movie and a route.
  return {
      "@@bgm," + bgm,
      "@@back," + back,
      "@@name,mess",
      "@@message," + title + "$emp$emp",
      "@@message,この物語はまだ短い。$続きは、またいつか。$emp",
      endLine,
  };
}

}  // namespace

// Names are matched exactly, and any other string returns an empty vector. bst, usa and wav end
// with "@@end,./09/Ending.mp4,<own name>", while gpv, mim and nez end with a bare "@@end". Music
// paths follow the same blank-dropping rule: "通信途絶 " in MusicNames is written as "./bgm/通信途絶.mp3".
std::vector<std::string> RouteScript(const std::string& route) {
  if (route == "maf") return Maf();
  if (route == "bst") return Short("雨の日の整備", "./back/hangar.jpg", "./bgm/通信途絶.mp3", "@@end,./09/Ending.mp4,bst");
  if (route == "gpv") return Short("格納庫の夜", "./back/hangar.jpg", "./bgm/星屑の記憶.mp3", "@@end");
  if (route == "mim") return Short("自室にて", "./back/room.jpg", "./bgm/格納庫の朝.mp3", "@@end");
  if (route == "nez") return Short("寄り道の物語", "./back/corridor.jpg", "./bgm/夕焼けの滑走路.mp3", "@@end");
  if (route == "usa") return Short("コックピットの午後", "./back/cockpit.jpg", "./bgm/battle.ogg", "@@end,./09/Ending.mp4,usa");
  if (route == "wav") return Short("夕焼けの約束", "./back/sunset.jpg", "./bgm/蒼い空.mp3", "@@end,./09/Ending.mp4,wav");
  return {};
}

}  // namespace make_content
