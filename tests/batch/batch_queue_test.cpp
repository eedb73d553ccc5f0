#include "batch/batch_queue.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(queue.state, kBatchIdle);  // listed only once the previews start
}

TEST(BatchQueue, AddingToACompleteBatchMakesItResumable) {
  TextureReleaseList releases;
  BatchQueue queue{&releases};
  queue.AddFile("/in/a.jpg");
  queue.AddFile("/in/b.jpg");
  queue.EntryAt(0)->state = kEntrySaved;
  queue.EntryAt(1)->state = kEntryNotSaved;
  queue.state = kBatchComplete;
  queue.AddFile("/in/c.jpg");
  EXPECT_EQ(queue.state, kBatchInterrupted);
  EXPECT_EQ(queue.EntryAt(0)->state, kEntrySaved);
  EXPECT_EQ(queue.EntryAt(1)->state, kEntryNotSaved);
  EXPECT_EQ(queue.EntryAt(2)->state, kEntryWaiting);

  queue.state = kBatchComplete;
  queue.AddFile("/in/c.jpg");  // already listed: nothing changes
  EXPECT_EQ(queue.state, kBatchComplete);
}

TEST(BatchQueue, ClearHandsOverTheThumbnailsAndJoinsAFinishedThread) {
  TextureReleaseList releases;
  BatchQueue queue{&releases};
  queue.state = kBatchCancelled;
  queue.Clear();
  EXPECT_EQ(queue.state, kBatchCancelled);  // an empty list keeps its state

  for (const char* path : {"/in/a.jpg", "/in/b.jpg", "/in/c.jpg"}) queue.AddFile(path);
  queue.EntryAt(0)->thumbnail.Replace(SomeThumbnail(), releases);
  queue.EntryAt(2)->thumbnail.Replace(SomeThumbnail(), releases);
  queue.batchThread = std::thread([] {});  // ended, never joined
  queue.Clear();
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.state, kBatchIdle);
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

}  // namespace
}  // namespace tarsel
