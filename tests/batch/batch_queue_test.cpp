#include "batch/batch_queue.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarsel {
namespace {

std::vector<std::string> Paths(const BatchQueue& queue) {
  std::vector<std::string> paths;
  for (const auto& entry : queue.Snapshot()) paths.push_back(entry->path.native());
  return paths;
}

TEST(BatchQueue, AddFileListsEachExactPathOnce) {
  BatchQueue queue;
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
  BatchQueue queue;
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

TEST(BatchQueue, ClearEmptiesTheListAndJoinsAFinishedThread) {
  BatchQueue queue;
  queue.state = kBatchCancelled;
  queue.Clear();
  EXPECT_EQ(queue.state, kBatchCancelled);  // an empty list keeps its state

  queue.AddFile("/in/a.jpg");
  auto thumbnail = std::make_shared<ThumbnailPixels>();
  thumbnail->width = 2;
  thumbnail->height = 1;
  thumbnail->rgba.assign(8, 0.5f);
  queue.EntryAt(0)->SetThumbnail(thumbnail);
  const std::weak_ptr<const ThumbnailPixels> watched = thumbnail;
  thumbnail.reset();
  queue.batchThread = std::thread([] {});  // ended, never joined
  queue.Clear();
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.state, kBatchIdle);
  EXPECT_FALSE(queue.batchThread.joinable());
  EXPECT_TRUE(watched.expired());  // the thumbnail went with its entry
  queue.batchThread = std::thread([] {});  // a later batch can attach its own
  queue.Clear();
  EXPECT_FALSE(queue.batchThread.joinable());
}

TEST(BatchQueue, RemovingKeepsTheOrderOfTheOthers) {
  BatchQueue queue;
  for (const char* path : {"/a.jpg", "/b.jpg", "/c.jpg", "/d.jpg"}) queue.AddFile(path);
  const auto removed = queue.RemoveEntry("/b.jpg");
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->path, "/b.jpg");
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
  BatchQueue queue;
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
