// Finding a path whatever the case of its components, as content authored on a
// file system that ignores case names them.
//
// The exact path is always tried first with a direct system call; only when it
// does not exist are folder listings consulted. A listing is read once and
// kept with the folder's identity, modification time and status-change time;
// it is read again when either time moved since, and while the folder's last
// change is too recent for its time stamp to tell a later change apart. The
// status-change time is what tells: archive and copy tools (tar, rsync -t,
// cp -a, unzip) set the modification time back, but every change to the
// folder moves the status-change time, and no program can set it.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "layer_internal.h"

namespace content {
namespace {

constexpr std::size_t kMaxListings = 4096;

struct Listing {
  dev_t device;
  ino_t inode;
  timespec modified;  // the folder's modification time
  timespec changed;   // its status-change time: the last change of any kind
  timespec readAt;
  long reads;
  // Names by their ASCII-folded form, each group in byte order.
  std::unordered_map<std::string, std::vector<std::string>> byFolded;
};

std::mutex g_mutex;
std::unordered_map<std::string, Listing> g_listings;

std::string Fold(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool KindMatches(const struct stat& st, PathKind kind) {
  if (kind == PathKind::kDirectory) return S_ISDIR(st.st_mode);
  if (kind == PathKind::kFile) return !S_ISDIR(st.st_mode);
  return true;
}

bool StatAs(const std::string& path, PathKind kind, struct stat* st) {
  return ::stat(path.c_str(), st) == 0 && KindMatches(*st, kind);
}

// True when a listing read at `readAt` may miss a change made after it in the
// same time stamp as the folder's last change (`changed`). A time stamp no
// coarser than one clock tick has nanoseconds; one without them may come from
// a file system that counts whole (or even two) seconds.
bool TooRecentToTrust(const timespec& changed, const timespec& readAt) {
  long long window = changed.tv_nsec != 0 ? 50'000'000LL : 2'000'000'000LL;
  long long since = (static_cast<long long>(readAt.tv_sec) - changed.tv_sec) * 1'000'000'000LL +
                    (readAt.tv_nsec - changed.tv_nsec);
  return since < window;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameChange(const Listing& l, const struct stat& st) {
  return l.device == st.st_dev && l.inode == st.st_ino && SameTime(l.modified, st.st_mtim) &&
         SameTime(l.changed, st.st_ctim);
}

void ReadListing(const std::string& folder, const struct stat& st, Listing* l) {
  l->device = st.st_dev;
  l->inode = st.st_ino;
  l->modified = st.st_mtim;
  l->changed = st.st_ctim;
  ::clock_gettime(CLOCK_REALTIME, &l->readAt);
  ++l->reads;
  l->byFolded.clear();
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      l->byFolded[Fold(name)].push_back(name);
    }
    ::closedir(dir);
  }
  for (auto& [folded, names] : l->byFolded) std::sort(names.begin(), names.end());
}

// The names in the folder that match `name` regardless of ASCII case: the
// exact name first, then the others in byte order. st is the folder's status
// just taken.
std::vector<std::string> Candidates(const std::string& folder, const struct stat& st,
                                    const std::string& name) {
  std::lock_guard<std::mutex> guard(g_mutex);
  auto it = g_listings.find(folder);
  if (it == g_listings.end()) {
    if (g_listings.size() >= kMaxListings) g_listings.clear();
    it = g_listings.emplace(folder, Listing{}).first;
    ReadListing(folder, st, &it->second);
  } else if (!SameChange(it->second, st) || TooRecentToTrust(it->second.changed, it->second.readAt)) {
    ReadListing(folder, st, &it->second);
  }
  const Listing& l = it->second;
  std::vector<std::string> out;
  auto group = l.byFolded.find(Fold(name));
  if (group == l.byFolded.end()) return out;
  out = group->second;
  auto exact = std::find(out.begin(), out.end(), name);
  if (exact != out.end()) std::rotate(out.begin(), exact, exact + 1);
  return out;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// path is absolute, without "." components or doubled separators.
// folderFound (when given) tells whether the folder that holds the last
// component exists.
bool Find(const std::string& path, PathKind kind, std::string* found, struct stat* st,
          bool* folderFound = nullptr) {
  if (folderFound) *folderFound = false;
  if (StatAs(path, kind, st)) {
    *found = path;
    if (folderFound) *folderFound = true;
    return true;
  }
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return false;
  std::string name = path.substr(slash + 1);
  std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
  std::string folder;
  struct stat folderStat {};
  if (!Find(parent, PathKind::kDirectory, &folder, &folderStat)) return false;
  if (folderFound) *folderFound = true;
  if (name == "..") {
    *found = Join(folder, name);
    return StatAs(*found, kind, st);
  }
  for (const std::string& candidate : Candidates(folder, folderStat, name)) {
    std::string full = Join(folder, candidate);
    if (StatAs(full, kind, st)) {
      *found = full;
      return true;
    }
  }
  return false;
}

// The absolute form of a native path, with "." components and doubled
// separators dropped ("//server" at the start is kept).
std::string Absolute(const std::string& native) {
  std::string base;
  if (native.empty() || native[0] != '/') {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof(cwd))) return std::string();
    base = cwd;
  }
  std::string out = native.compare(0, 2, "//") == 0 ? "/" : "";
  std::string all = base + "/" + native;
  std::size_t i = 0;
  while (i < all.size()) {
    std::size_t next = all.find('/', i);
    if (next == std::string::npos) next = all.size();
    std::string part = all.substr(i, next - i);
    if (!part.empty() && part != ".") out += "/" + part;
    i = next + 1;
  }
  return out.empty() ? "/" : out;
}

}  // namespace

bool FindPathIgnoringCase(const std::string& native, PathKind kind, std::string* found,
                          bool* folderFound) {
  if (folderFound) *folderFound = false;
  std::string absolute = Absolute(native);
  if (absolute.empty()) return false;
  struct stat st {};
  return Find(absolute, kind, found, &st, folderFound);
}

bool FindFileIgnoringCase(const std::string& nativePath, std::string* found) {
  return FindPathIgnoringCase(nativePath, PathKind::kFile, found);
}

long FolderListingReads(const std::string& folder) {
  std::lock_guard<std::mutex> guard(g_mutex);
  auto it = g_listings.find(folder);
  return it == g_listings.end() ? 0 : it->second.reads;
}

bool FolderListingWouldBeKept(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return false;
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return !TooRecentToTrust(st.st_ctim, now);
}

}  // namespace content
