// Tests of the height data source: its cache, budget, dirty tiles and background thread.
#include "terrain/height_data_source.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

// Heights h(x, y) = x + 2y over the half plane x >= 0; no terrain where x < 0.
class PlaneSource : public HeightDataSource {
public:
  int prepared = 0;
  std::thread::id preparedOn;
  void StartPreparingData(HeightData* hd) override {
    ++prepared;
    preparedOn = std::this_thread::get_id();
    if (hd->XLeft() < 0) {
      hd->SetDataState(hdsNone);
      return;
    }
    hd->SetDataState(hdsPreparing);
    hd->Allocate(hdtSmallInt);
    for (int y = 0; y < hd->Size(); ++y)
      for (int x = 0; x < hd->Size(); ++x)
        hd->SmallIntRaster()[y][x] = int16_t(hd->XLeft() + x + 2 * (hd->YTop() + y));
    hd->SetDataState(hdsReady);
  }
  ~PlaneSource() override { StopThread(); }
};

TEST(HeightDataSource, HashKeyUsesLogicalShifts) {
  EXPECT_EQ(HeightDataSource::HashKey(-32, 0), 223u);
  EXPECT_EQ(HeightDataSource::HashKey(0, 0), 0u);
  EXPECT_EQ(HeightDataSource::HashKey(256, 0), 1u);  // 256 + 1, and 255
  EXPECT_EQ(HeightDataSource::HashKey(0, 128), 1u);  // 256 + 1
}

TEST(HeightDataSource, SameKeysGiveTheSameTileOtherKeysAnother) {
  PlaneSource source;
  HeightData* a = source.GetData(0, 0, 33, hdtSmallInt);
  EXPECT_EQ(a->DataState(), hdsReady);
  EXPECT_EQ(source.GetData(0, 0, 33, hdtSmallInt), a);
  EXPECT_NE(source.GetData(0, 0, 17, hdtSmallInt), a);
  EXPECT_NE(source.GetData(0, 0, 33, hdtDefault), a);
  EXPECT_EQ(source.prepared, 3);
  EXPECT_EQ(source.preparedOn, std::this_thread::get_id());  // synchronously, in the request
}

TEST(HeightDataSource, HitsMoveToTheFrontNewTilesGoToTheEnd) {
  PlaneSource source;
  HeightData* a = source.GetData(0, 0, 9, hdtSmallInt);
  HeightData* b = source.GetData(8, 0, 9, hdtSmallInt);
  HeightData* c = source.GetData(16, 0, 9, hdtSmallInt);
  EXPECT_EQ(source.Data(), (std::vector<HeightData*>{a, b, c}));
  source.GetData(8, 0, 9, hdtSmallInt);
  EXPECT_EQ(source.Data(), (std::vector<HeightData*>{b, a, c}));
}

TEST(HeightDataSource, DirtyTileIsNeverHandedOutAndGoesAtCleanUp) {
  PlaneSource source;
  source.SetMaxPoolSize(1 << 20);
  HeightData* old = source.GetData(0, 0, 9, hdtSmallInt);
  old->RegisterUse();
  bool destroyed = false;
  old->SetOnDestroy([&](HeightData*) { destroyed = true; });
  source.MarkDirty(0, 0, 0, 0);
  EXPECT_TRUE(old->Dirty());
  EXPECT_EQ(old->UseCounter(), 0);
  HeightData* fresh = source.GetData(0, 0, 9, hdtSmallInt);
  EXPECT_NE(fresh, old);
  EXPECT_EQ(source.TileCount(), 2u);
  source.CleanUp();  // freed although a holder had registered a use
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(source.Data(), std::vector<HeightData*>{fresh});
}

TEST(HeightDataSource, MarkDirtyAreaIsInclusiveOfRightAndBottom) {
  struct Case {
    int x, y;
    bool dirty;
  };
  const Case cases[] = {{0, 0, true},   {-32, -32, true}, {32, 0, false},
                        {0, 32, false}, {-33, 0, false},  {31, 31, true}};
  PlaneSource source;
  for (const Case& c : cases)
    source.GetData(c.x, c.y, 33, hdtDefault);
  source.MarkDirty(0, 0, 31, 31);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    bool found = false;
    for (HeightData* t : source.Data())
      if (t->XLeft() == c.x && t->YTop() == c.y) {
        EXPECT_EQ(t->Dirty(), c.dirty);
        found = true;
      }
    EXPECT_TRUE(found);
  }
  source.MarkDirty();  // everything
  for (HeightData* t : source.Data())
    EXPECT_TRUE(t->Dirty());
}

TEST(HeightDataSource, BudgetRuleFreesEveryUnusedReadyTileButKeepsHeldOnes) {
  PlaneSource source;  // MaxPoolSize 0
  HeightData* held = source.GetData(0, 0, 9, hdtSmallInt);
  held->RegisterUse();
  source.GetData(8, 0, 9, hdtSmallInt);
  source.GetData(16, 0, 9, hdtSmallInt);
  HeightData* heldEmpty = source.GetData(-8, 0, 9, hdtSmallInt);
  ASSERT_EQ(heldEmpty->DataState(), hdsNone);
  heldEmpty->RegisterUse();
  source.CleanUp();
  EXPECT_EQ(source.Data(), (std::vector<HeightData*>{held, heldEmpty}));
}

TEST(HeightDataSource, EmptyTilesNobodyHoldsGoAtCleanUpWhateverTheBudget) {
  PlaneSource source;
  source.SetMaxPoolSize(1 << 30);
  HeightData* ready = source.GetData(0, 0, 9, hdtSmallInt);
  HeightData* empty = source.GetData(-8, 0, 9, hdtSmallInt);
  ASSERT_EQ(empty->DataState(), hdsNone);
  source.CleanUp();
  EXPECT_EQ(source.Data(), std::vector<HeightData*>{ready});
  EXPECT_EQ(source.GetData(-8, 0, 9, hdtSmallInt)->DataState(), hdsNone);  // made again
}

TEST(HeightDataSource, BudgetEqualToUsedMemoryFreesNothing) {
  PlaneSource source;
  source.GetData(0, 0, 9, hdtSmallInt);
  source.GetData(8, 0, 9, hdtSmallInt);
  source.SetMaxPoolSize(2 * 9 * 9 * 2);
  source.CleanUp();
  EXPECT_EQ(source.TileCount(), 2u);
  source.SetMaxPoolSize(2 * 9 * 9 * 2 - 1);
  source.CleanUp();
  EXPECT_EQ(source.TileCount(), 0u);
}

// CleanUp skips its walk when nothing changed since it last ran: every kind of change after
// such a quiet CleanUp must still be seen by the next one.
TEST(HeightDataSource, CleanUpAfterAQuietOneStillSeesEveryChange) {
  struct Case {
    const char* name;
    std::function<void(PlaneSource&, HeightData* heldEmpty)> change;
    size_t tilesLeft;
  };
  const Case cases[] = {
      {"the last use of an empty tile let go", [](PlaneSource&, HeightData* e) { e->Release(); },
       2},
      {"marked dirty", [](PlaneSource& s, HeightData*) { s.MarkDirty(4, 4, 4, 4); }, 2},
      {"an empty tile made", [](PlaneSource& s, HeightData*) { s.GetData(-16, 0, 9, hdtSmallInt); },
       3},
      {"a budget too small", [](PlaneSource& s, HeightData*) { s.SetMaxPoolSize(9 * 9 * 2); }, 2},
      {"an empty tile prepared on the thread after a CleanUp",
       [](PlaneSource& s, HeightData*) {
         s.SetMaxThreads(1);
         HeightData* queued = s.PreLoad(-16, 0, 9, hdtSmallInt);
         s.CleanUp();  // before or after the thread prepared it: it must go by the next one
         while (queued->DataState() != hdsNone)
           std::this_thread::sleep_for(std::chrono::milliseconds(1));
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaneSource source;
    source.SetMaxPoolSize(1 << 20);
    source.GetData(0, 0, 9, hdtSmallInt)->RegisterUse();
    HeightData* heldEmpty = source.GetData(-8, 0, 9, hdtSmallInt);
    heldEmpty->RegisterUse();
    source.GetData(16, 0, 9, hdtSmallInt);  // ready, nobody holds it, within the budget
    source.CleanUp();
    source.CleanUp();  // nothing changed
    ASSERT_EQ(source.TileCount(), 3u);
    c.change(source, heldEmpty);
    source.CleanUp();
    EXPECT_EQ(source.TileCount(), c.tilesLeft);
  }
}

TEST(HeightDataSource, ClearRefusesWhileATileIsInUse) {
  PlaneSource source;
  HeightData* held = source.GetData(0, 0, 9, hdtSmallInt);
  source.GetData(8, 0, 9, hdtSmallInt);
  held->RegisterUse();
  try {
    source.Clear();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "ERR: HeightData still in use");
  }
  EXPECT_EQ(source.TileCount(), 2u);
  held->Release();
  source.Clear();
  EXPECT_EQ(source.TileCount(), 0u);
  // The lock was released after the error: the source still works.
  EXPECT_NE(source.GetData(0, 0, 9, hdtSmallInt), nullptr);
}

TEST(HeightDataSource, DestructionFreesTilesStillInUse) {
  int destroyed = 0;
  {
    PlaneSource source;
    HeightData* held = source.GetData(0, 0, 9, hdtSmallInt);
    held->RegisterUse();
    held->SetOnDestroy([&](HeightData*) { ++destroyed; });
  }
  EXPECT_EQ(destroyed, 1);
}

// Watches a source and, like the renderer, lets go of its tile when the source goes.
class Holder : public Component {
public:
  HeightDataSource* source = nullptr;
  HeightData* tile = nullptr;
  size_t tilesSeen = 0;

protected:
  void Notification(Component* c, Operation op) override {
    if (op == Operation::opRemove && c == source) {
      tilesSeen = source->TileCount();  // the source is still whole when it tells us
      tile->Release();
      source = nullptr;
    }
  }
};

TEST(HeightDataSource, WatchersAreToldBeforeAnyTileIsFreed) {
  Holder holder;
  auto source = std::make_unique<PlaneSource>();
  holder.source = source.get();
  source->FreeNotification(&holder);
  holder.tile = source->GetData(0, 0, 9, hdtSmallInt);
  holder.tile->RegisterUse();
  source.reset();
  EXPECT_EQ(holder.source, nullptr);
  EXPECT_EQ(holder.tilesSeen, 1u);
}

TEST(HeightDataSource, InterpolatedHeightFromCachedTileOrNewTileOrDefault) {
  PlaneSource source;
  source.SetDefaultHeight(-7);
  HeightData* tile = source.GetData(0, 0, 9, hdtSmallInt);
  EXPECT_FLOAT_EQ(source.InterpolatedHeight(2.5f, 1.0f, 9), 2.5f + 2);
  EXPECT_EQ(source.TileCount(), 1u);
  // The last row and column of a tile are not claimed by it: a new tile starting one
  // sample up and left of the point is made.
  EXPECT_FLOAT_EQ(source.InterpolatedHeight(8.0f, 3.0f, 9), 8 + 6);
  ASSERT_EQ(source.TileCount(), 2u);
  HeightData* made = source.Data()[1];
  EXPECT_EQ(made->XLeft(), 7);
  EXPECT_EQ(made->YTop(), 2);
  EXPECT_EQ(made->Size(), 9);
  EXPECT_EQ(made->DataType(), hdtSmallInt);  // requested without a type; the provider chose
  EXPECT_EQ(made->UseCounter(), 0);
  // A dirty covering tile is not used.
  tile->MarkDirty();
  source.InterpolatedHeight(2.5f, 1.0f, 9);
  EXPECT_EQ(source.TileCount(), 3u);
  // No terrain where x < 0.
  EXPECT_EQ(source.InterpolatedHeight(-0.5f, 1.0f, 9), -7);
}

// The tile a query was answered from answers the next one while it covers the point: it
// must never be used once freed, marked dirty, or for a point it does not cover.
TEST(HeightDataSource, TheLastHeightTileIsUsedOnlyWhileItIsThereCleanAndCovering) {
  PlaneSource source;
  source.SetDefaultHeight(-7);
  source.SetMaxPoolSize(1 << 20);
  HeightData* tile = source.GetData(0, 0, 9, hdtSmallInt);
  tile->RegisterUse();
  EXPECT_FLOAT_EQ(source.InterpolatedHeight(2.5f, 1.0f, 9), 4.5f);
  EXPECT_FLOAT_EQ(source.InterpolatedHeight(3.0f, 2.0f, 9), 7);   // the same tile again
  EXPECT_FLOAT_EQ(source.InterpolatedHeight(9.0f, 1.0f, 9), 11);  // beyond it: another
  EXPECT_FLOAT_EQ(source.InterpolatedHeight(2.5f, 1.0f, 9), 4.5f);
  tile->Release();
  source.MarkDirty(0, 0, 0, 0);
  source.CleanUp();  // the tile last used is freed
  const std::vector<HeightData*> left = source.Data();
  ASSERT_EQ(std::count(left.begin(), left.end(), tile), 0);
  EXPECT_FLOAT_EQ(source.InterpolatedHeight(2.5f, 1.0f, 9), 4.5f);  // from a new tile
  EXPECT_EQ(source.InterpolatedHeight(-0.5f, 1.0f, 9), -7);
}

TEST(HeightDataSource, BackgroundThreadPreparesQueuedTilesWhenAllowed) {
  PlaneSource source;
  source.SetMaxThreads(1);
  HeightData* tile = source.GetData(0, 0, 9, hdtSmallInt);  // waits for the thread
  EXPECT_EQ(tile->DataState(), hdsReady);
  EXPECT_NE(source.preparedOn, std::this_thread::get_id());
  EXPECT_EQ(tile->SmallIntHeight(3, 2), 3 + 4);
}

TEST(HeightDataSource, WithNothingToDispatchTheThreadSleepsUntilThreadsAreAllowed) {
  PlaneSource source;
  // Never allowed threads, a source has none: every land tile of the program used to start
  // one only to idle in it.
  source.GetData(0, 0, 9, hdtSmallInt);
  EXPECT_EQ(source.preparedOn, std::this_thread::get_id());
  EXPECT_EQ(source.ThreadPasses(), 0u);
  // Allowed and then forbidden threads, it makes its ten quick idle passes and then sleeps
  // until threads are allowed again: it used to wake every 10 ms for good. (The deadline only
  // keeps a broken thread from hanging the test.)
  source.SetMaxThreads(1);
  source.SetMaxThreads(0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!source.ThreadAsleep() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(source.ThreadAsleep()) << source.ThreadPasses() << " passes, never asleep";
  EXPECT_GE(source.ThreadPasses(), 10u);
  // Allowing threads again wakes it: a queued tile is prepared on it.
  source.SetMaxThreads(1);
  EXPECT_EQ(source.GetData(8, 0, 9, hdtSmallInt)->DataState(), hdsReady);
  EXPECT_NE(source.preparedOn, std::this_thread::get_id());
}

// A provider that fails its first preparations, as one that runs out of memory might.
class FailingSource : public PlaneSource {
public:
  int failuresLeft = 1;
  void StartPreparingData(HeightData* hd) override {
    if (failuresLeft > 0) {
      --failuresLeft;
      hd->SetDataState(hdsPreparing);
      hd->Allocate(hdtSmallInt);
      throw std::runtime_error("preparation failed");
    }
    PlaneSource::StartPreparingData(hd);
  }
};

TEST(HeightDataSource, AFailedPreparationReachesTheCallerAndALaterRequestTriesAgain) {
  FailingSource source;
  EXPECT_THROW(source.GetData(0, 0, 9, hdtSmallInt), std::runtime_error);
  // Left behind empty and dirty: nothing waits on it, nothing hands it out again.
  ASSERT_EQ(source.TileCount(), 1u);
  HeightData* failed = source.Data()[0];
  ASSERT_EQ(failed->DataState(), hdsNone);  // a queued tile would hold the next request
  EXPECT_TRUE(failed->Dirty());
  EXPECT_EQ(failed->DataSize(), 0);
  HeightData* tile = source.GetData(0, 0, 9, hdtSmallInt);
  EXPECT_NE(tile, failed);
  EXPECT_EQ(tile->DataState(), hdsReady);
  EXPECT_EQ(tile->SmallIntHeight(3, 2), 3 + 4);
  source.SetMaxPoolSize(1 << 20);
  source.CleanUp();  // the failed tile goes
  EXPECT_EQ(source.Data(), std::vector<HeightData*>{tile});
}

TEST(HeightDataSource, AFailedPreparationOnTheThreadLeavesAnEmptyDirtyTile) {
  FailingSource source;
  source.SetMaxThreads(1);
  // The thread has nobody to throw to: the waiting request gets the empty tile.
  HeightData* failed = source.GetData(0, 0, 9, hdtSmallInt);
  EXPECT_EQ(failed->DataState(), hdsNone);
  EXPECT_TRUE(failed->Dirty());
  HeightData* tile = source.GetData(0, 0, 9, hdtSmallInt);
  EXPECT_EQ(tile->DataState(), hdsReady);
  EXPECT_EQ(tile->SmallIntHeight(3, 2), 3 + 4);
}

TEST(HeightDataSource, DefaultProviderMarksTilesReadyWithoutSamples) {
  HeightDataSource source;
  HeightData* tile = source.GetData(0, 0, 9, hdtSmallInt);
  EXPECT_EQ(tile->DataState(), hdsReady);
  EXPECT_EQ(tile->DataSize(), 0);
  EXPECT_EQ(tile->HeightMin(), 0);
}

TEST(HeightDataSource, HeightDataClassMakesTheTiles) {
  struct MyTile : HeightData {
    using HeightData::HeightData;
  };
  HeightDataSource source;
  source.SetHeightDataClass(&CreateHeightDataOf<MyTile>);
  EXPECT_NE(dynamic_cast<MyTile*>(source.GetData(0, 0, 9, hdtSmallInt)), nullptr);
}

}  // namespace
}  // namespace nesoria
