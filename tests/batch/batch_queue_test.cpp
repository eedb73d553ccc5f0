#include "batch/batch_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace tarsel {
namespace {

std::unique_ptr<Texture> SomeThumbnail() {
  const float pixels[8] = {0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f};
  return Texture::FromPixels(pixels, 2, 1);
}

std::vector<std::string> Paths(const BatchQueue& queue) {
  std::vector<std::string> paths;
  for (const auto& entry : queue.Snapshot()) paths.push_back(entry->path.native());
  return paths;
}

TEST(BatchQueue, AddFileListsEachExactPathOnce) {
  TextureReleaseList releases;
  BatchQueue queue{&releases};
  queue.AddFile("/in/a.jpg");
  queue.AddFile("/in/b.jpg");
  queue.AddFile("/in/a.jpg");
  queue.AddFile("/in/A.jpg");    // another file on this system
  queue.AddFile("/in//a.jpg");   // other bytes, so another entry
  EXPECT_EQ(Paths(queue), (std::vector<std::string>{"/in/a.jpg", "/in/b.jpg", "/in/A.jpg", "/in//a.jpg"}));
  const auto first = queue.EntryAt(0);
  EXPECT_EQ(first->fileName, "a.jpg");
  EXPECT_EQ(first->state, kEntryWaiting);
  EXPECT_FALSE(first->selected);
  EXPECT_FALSE(first->loadFailed);
  EXPECT_FALSE(first->HasThumbnail());
  EXPECT_EQ(queue.EntryAt(4), nullptr);
  EXPECT_EQ(queue.state, BatchState::kIdle);  // listed only once the previews start
}

TEST(BatchQueue, AddingToACompleteBatchMakesItResumable) {
  TextureReleaseList releases;
  BatchQueue queue{&releases};
  queue.AddFile("/in/a.jpg");
  queue.AddFile("/in/b.jpg");
  queue.EntryAt(0)->state = kEntrySaved;
  queue.EntryAt(1)->state = kEntryNotSaved;
  queue.state = BatchState::kComplete;
  queue.AddFile("/in/c.jpg");
  EXPECT_EQ(queue.state, BatchState::kInterrupted);
  EXPECT_EQ(queue.EntryAt(0)->state, kEntrySaved);
  EXPECT_EQ(queue.EntryAt(1)->state, kEntryNotSaved);
  EXPECT_EQ(queue.EntryAt(2)->state, kEntryWaiting);

  queue.state = BatchState::kComplete;
  queue.AddFile("/in/c.jpg");  // already listed: nothing changes
  EXPECT_EQ(queue.state, BatchState::kComplete);
}

TEST(BatchQueue, ClearHandsOverTheThumbnailsAndJoinsAFinishedThread) {
  TextureReleaseList releases;
  BatchQueue queue{&releases};
  queue.state = BatchState::kCancelled;
  queue.Clear();
  EXPECT_EQ(queue.state, BatchState::kCancelled);  // an empty list keeps its state

  for (const char* path : {"/in/a.jpg", "/in/b.jpg", "/in/c.jpg"}) queue.AddFile(path);
  queue.EntryAt(0)->thumbnail.Replace(SomeThumbnail(), releases);
  queue.EntryAt(2)->thumbnail.Replace(SomeThumbnail(), releases);
  queue.batchThread = std::thread([] {});  // ended, never joined
  queue.Clear();
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.state, BatchState::kIdle);
  EXPECT_EQ(releases.QueuedCount(), 2u);  // one per entry that had a thumbnail
  EXPECT_FALSE(queue.batchThread.joinable());
  queue.batchThread = std::thread([] {});  // a later batch can attach its own
  queue.Clear();
  EXPECT_FALSE(queue.batchThread.joinable());
  EXPECT_EQ(releases.QueuedCount(), 2u);
}

TEST(BatchQueue, RemovingKeepsTheOrderOfTheOthers) {
  TextureReleaseList releases;
  BatchQueue queue{&releases};
  for (const char* path : {"/a.jpg", "/b.jpg", "/c.jpg", "/d.jpg"}) queue.AddFile(path);
  queue.EntryAt(1)->thumbnail.Replace(SomeThumbnail(), releases);
  const auto removed = queue.RemoveEntry("/b.jpg");
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->path, "/b.jpg");
  EXPECT_FALSE(removed->HasThumbnail());  // handed over for release
  EXPECT_EQ(releases.QueuedCount(), 1u);
  EXPECT_EQ(Paths(queue), (std::vector<std::string>{"/a.jpg", "/c.jpg", "/d.jpg"}));
  EXPECT_EQ(queue.RemoveEntry("/B.jpg"), nullptr);
  EXPECT_TRUE(queue.RemoveEntry(*queue.EntryAt(2)));
  EXPECT_FALSE(queue.RemoveEntry(*removed));
  EXPECT_EQ(Paths(queue), (std::vector<std::string>{"/a.jpg", "/c.jpg"}));

  BatchEntries entries{std::make_shared<BatchImage>("/x.jpg"), std::make_shared<BatchImage>("/y.jpg"),
                       std::make_shared<BatchImage>("/x.jpg")};
  RemoveBatchEntry(entries, "/x.jpg");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->path, "/y.jpg");
  RemoveBatchEntry(entries, "/nothing.jpg");
  EXPECT_EQ(entries.size(), 1u);
}

TEST(BatchQueue, OutputFolderDefaultsBesideTheFirstPhoto) {
  TextureReleaseList releases;
  BatchQueue queue{&releases};
  EXPECT_EQ(queue.EnsureOutputFolder(), "");  // nothing listed, nothing chosen
  queue.AddFile("/shoot/day1/a.jpg");
  queue.AddFile("/other/b.jpg");
  EXPECT_EQ(queue.EnsureOutputFolder(), "/shoot/day1/Retouched");
  EXPECT_EQ(queue.OutputFolder(), "/shoot/day1/Retouched");
  queue.SetOutputFolder("/chosen");
  EXPECT_EQ(queue.EnsureOutputFolder(), "/chosen");
}

// The folder belongs to the list it was chosen for: once that list is gone,
// however it was emptied, the next one's results go beside its own photos.
TEST(BatchQueue, ANewListTakesTheFolderBesideItsOwnFirstPhoto) {
  const struct {
    const char* name;
    std::function<void(BatchQueue&)> empty;
  } ways[] = {
      {"cleared", [](BatchQueue& q) { q.Clear(); }},
      {"every entry removed by its path",
       [](BatchQueue& q) {
         q.RemoveEntry("/shoot/day1/b.jpg");
         q.RemoveEntry("/shoot/day1/a.jpg");
       }},
      {"every entry removed itself",
       [](BatchQueue& q) {
         while (!q.Empty()) q.RemoveEntry(*q.EntryAt(0));
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    TextureReleaseList releases;
    BatchQueue queue{&releases};
    queue.AddFile("/shoot/day1/a.jpg");
    queue.AddFile("/shoot/day1/b.jpg");
    ASSERT_EQ(queue.NameResults().folder, "/shoot/day1/Retouched");
    queue.RemoveEntry("/shoot/day1/a.jpg");  // a list that is not empty keeps its folder
    EXPECT_EQ(queue.OutputFolder(), "/shoot/day1/Retouched");
    queue.AddFile("/shoot/day1/a.jpg");

    way.empty(queue);
    ASSERT_TRUE(queue.Empty());
    EXPECT_EQ(queue.OutputFolder(), "");
    queue.AddFile("/other/c.jpg");
    queue.AddFile("/shoot/day1/a.jpg");
    const BatchQueue::NamedResults named = queue.NameResults();
    EXPECT_EQ(named.folder, "/other/Retouched");
    // The names given in the list before are free again.
    EXPECT_EQ(named.outputs, (std::vector<std::filesystem::path>{"/other/Retouched/c.jpg", "/other/Retouched/a.jpg"}));
  }
}

// A name, once given to an entry, stays its own: a result saved under it is
// never replaced by another photo's, whatever leaves or joins the list.
TEST(BatchQueue, AResultNameOnceGivenStays) {
  TextureReleaseList releases;
  BatchQueue queue{&releases};
  for (const char* path : {"/day1/x.jpg", "/day2/x.jpg", "/day3/x.jpg"}) queue.AddFile(path);
  using Outputs = std::vector<std::filesystem::path>;
  EXPECT_EQ(queue.NameResults().outputs,
            (Outputs{"/day1/Retouched/x.jpg", "/day1/Retouched/x (2).jpg", "/day1/Retouched/x (3).jpg"}));

  queue.RemoveEntry("/day1/x.jpg");  // its result may be saved already
  queue.AddFile("/day4/X.JPG");
  const BatchQueue::NamedResults named = queue.NameResults();
  EXPECT_EQ(named.outputs,
            (Outputs{"/day1/Retouched/x (2).jpg", "/day1/Retouched/x (3).jpg", "/day1/Retouched/X (4).JPG"}));
  EXPECT_EQ(named.entries.size(), 3u);
  EXPECT_EQ(named.entries[2]->path, "/day4/X.JPG");
  EXPECT_EQ(queue.NameResults().outputs, named.outputs);  // asked again: the same
}

}  // namespace
}  // namespace tarsel
