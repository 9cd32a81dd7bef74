#include "platform/host/folder/entry_stats.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace folder {

namespace {

constexpr int kMostHelpers = 3;
constexpr uint32_t kAloneBelow = 64;          // fewer stats than this: not worth a wake-up
constexpr size_t kHelperStack = 64u << 10;    // a stat needs little

struct Job {
  int Fd;
  const char* const* Names;
  EntryStat* Stats;
  uint32_t Count;
  std::atomic<uint32_t> Next;  // the first entry nobody has taken yet
};

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t wake = PTHREAD_COND_INITIALIZER;      // a new job for the helpers
pthread_cond_t finished = PTHREAD_COND_INITIALIZER;  // the last helper left the job
Job job;
uint64_t jobSerial = 0;
int arrived = 0;  // helpers that took up the current job
int working = 0;  // helpers inside it
int helpers = 0;
bool helpersTried = false;
bool forked = false;  // a child of fork has none of the helpers

void StatOne(int fd, const char* name, EntryStat& s) {
  struct stat st;
  s = EntryStat{};
  if (fstatat(fd, name, &st, 0) != 0) return;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return;
  s.Found = true;
  s.Folder = S_ISDIR(st.st_mode);
  s.NoWriteBit = (st.st_mode & 0222) == 0;
  s.Size = st.st_size > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<uint32_t>(st.st_size);
  s.Modified = st.st_mtime;
}

void Work(Job& j) {
  for (;;) {
    uint32_t i = j.Next.fetch_add(1);
    if (i >= j.Count) return;
    StatOne(j.Fd, j.Names[i], j.Stats[i]);
  }
}

void* Helper(void*) {
  uint64_t seen = 0;
  pthread_mutex_lock(&lock);
  for (;;) {
    while (jobSerial == seen) pthread_cond_wait(&wake, &lock);
    seen = jobSerial;
    ++arrived;
    ++working;
    pthread_mutex_unlock(&lock);
    Work(job);
    pthread_mutex_lock(&lock);
    if (--working == 0) pthread_cond_signal(&finished);
  }
  return nullptr;
}

void InChild() { forked = true; }

// The helpers, started the first time a large batch comes; false when there are none.
bool HaveHelpers() {
  if (forked) return false;
  if (helpersTried) return helpers > 0;
  helpersTried = true;
  long processors = sysconf(_SC_NPROCESSORS_ONLN);
  int wanted = processors > 1 ? static_cast<int>(processors - 1) : 0;
  if (wanted > kMostHelpers) wanted = kMostHelpers;
  if (wanted == 0 || pthread_atfork(nullptr, nullptr, InChild) != 0) return false;
  // Every signal stays with the thread that waits for keys and writes the screen.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kHelperStack);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  for (int i = 0; i < wanted; ++i) {
    pthread_t t;
    if (pthread_create(&t, &attr, Helper, nullptr) == 0) ++helpers;
  }
  pthread_attr_destroy(&attr);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return helpers > 0;
}

}  // namespace

void StatEntries(int fd, const char* const* names, uint32_t count, EntryStat* stats) {
  if (count < kAloneBelow || !HaveHelpers()) {
    for (uint32_t i = 0; i < count; ++i) StatOne(fd, names[i], stats[i]);
    return;
  }
  pthread_mutex_lock(&lock);
  job.Fd = fd;
  job.Names = names;
  job.Stats = stats;
  job.Count = count;
  job.Next.store(0);
  arrived = 0;
  ++jobSerial;
  pthread_cond_broadcast(&wake);
  pthread_mutex_unlock(&lock);
  Work(job);
  // Every entry is taken; a helper still inside finishes the ones it took. Every helper
  // must have come and gone, so that none takes up this job late, when it is changing.
  pthread_mutex_lock(&lock);
  while (arrived < helpers || working > 0) pthread_cond_wait(&finished, &lock);
  pthread_mutex_unlock(&lock);
}

}  // namespace folder
