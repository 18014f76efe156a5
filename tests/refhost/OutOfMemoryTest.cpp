// The barrier of the host's methods: when the host's own work throws, as when its memory runs
// out, the add-on gets an answer and the error service the reason; nothing unwinds into the
// caller, out interfaces stay null and the map stays as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FailingAllocation.h"
#include "HostTestSupport.h"
#include "platform/text.h"

namespace refhost::testing {
namespace {

constexpr std::string_view kOutOfMemory = "Недостаточно памяти"_cp1251;
constexpr int kPoints = 1000;
// A copy of a shape's points is at least this large; the journal's records are far smaller.
constexpr std::size_t kPointsCopy = kPoints * sizeof(TM2Point);

std::vector<TM2Point> Line(int points) {
  std::vector<TM2Point> line;
  for (int i = 0; i < points; ++i) line.push_back(Point(i, -i));
  return line;
}

// The answer of a call during which one allocation fails; the fault must have fired.
HRESULT WhenAllocationFails(AllocationFailure failure, std::size_t atLeast,
                            const std::function<HRESULT()>& call) {
  const FailingAllocation fault(failure, atLeast);
  const HRESULT result = call();
  EXPECT_TRUE(fault.Fired()) << "no allocation failed";
  return result;
}

// What a failed call must leave as it was: the objects, their points, the counts of writes.
struct MapState {
  std::vector<std::string> IDs;
  std::vector<std::size_t> Points;  // of each object
  std::vector<std::pair<std::string, int>> Written;
  std::vector<std::pair<std::string, int>> Created;
  friend bool operator==(const MapState&, const MapState&) = default;
};

MapState StateOf(const Host& host) {
  MapState state{host.ObjectIDs(), {}, host.WrittenObjects(), host.CreatedObjects()};
  for (const std::string& id : state.IDs) {
    std::size_t points = 0;
    for (const Shape& shape : host.Object(id).Shapes) points += shape.Points.size();
    state.Points.push_back(points);
  }
  return state;
}

class OutOfMemoryTest : public HostTest {
 protected:
  void SetUp() override {
    host.AddObject(kDefaultLayer, {{Line(kPoints), "s"}});
    ASSERT_EQ(objects->CreateShapeList(list.Out()), S_OK);
    const auto style = TM2ID::From("s");
    ASSERT_EQ(list->AddShape(NewContour(Line(3)).Get(), &style), S_OK);
  }

  void TearDown() override {
    list.Reset();
    HostTest::TearDown();
  }

  // A new contour object on the points of the map object's shape, which it shares until written.
  InterfacePtr<IM2Contour> MapContour() {
    const auto shapes = ShapesOf("1");
    return ContourOf(shapes.Get(), 0);
  }

  IM2MapObjects* objects = host.Service<IM2MapObjects>();
  const TM2ID object = TM2ID::From("1");
  InterfacePtr<IM2ShapeList> list;
};

// A host method whose work fails at one of its allocations, and the interface that answers.
struct FailingCall {
  const char* Method;
  const char* Interface;
  std::function<HRESULT()> Call;
  std::function<void()> Prepare = [] {};                      // before the fault is armed
  std::function<const void*()> Out = [] { return nullptr; };  // its out interface after the call
  std::function<int()> Size = [] { return 0; };               // of what it adds to besides the map
};

// Each allocation of each call fails in turn, with std::bad_alloc and with another exception,
// until the call needs no more and succeeds.
TEST_F(OutOfMemoryTest, MethodWhoseWorkThrowsAnswersWithTheReasonAndChangesNothing) {
  host.SetJournalling(false);  // the quiet host of a large map: a point call takes no record
  host.SetSelection({"1"});
  InterfacePtr<IM2Contour> mapContour;
  IM2Contour* contour = nullptr;
  IM2ShapeList* shapes = nullptr;
  IM2IDsList* ids = nullptr;
  TM2ID created{};
  const TM2ID layer = TM2ID::From(kDefaultLayer);
  const TM2ID anyLayer{};
  const TM2MapRect everywhere{-1e9, -1e9, 1e9, 1e9};
  const TM2Point added = Point(5, 5);
  const auto style = TM2ID::From("s");
  const FailingCall calls[] = {
      // The first write to a map object's contour copies its points.
      {.Method = "AddPoint to a map object's contour",
       .Interface = "IM2Contour",
       .Call = [&] { return mapContour->AddPoint(&added); },
       .Prepare = [&] { mapContour = MapContour(); },
       .Size =
           [&] {
             std::int32_t count = 0;
             EXPECT_EQ(mapContour->GetPointCount(&count), S_OK);
             return count;
           }},
      {.Method = "CreateContour",
       .Interface = "IM2MapObjects",
       .Call = [&] { return objects->CreateContour(&contour); },
       .Out = [&] { return contour; }},
      {.Method = "CreateShapeList",
       .Interface = "IM2MapObjects",
       .Call = [&] { return objects->CreateShapeList(&shapes); },
       .Out = [&] { return shapes; }},
      {.Method = "GetObjectShapes",
       .Interface = "IM2MapObjects",
       .Call = [&] { return objects->GetObjectShapes(&object, &shapes); },
       .Out = [&] { return shapes; }},
      {.Method = "FindObjectsInRect",
       .Interface = "IM2MapObjects",
       .Call = [&] { return objects->FindObjectsInRect(&anyLayer, -1, &everywhere, 0, &ids); },
       .Out = [&] { return ids; }},
      {.Method = "GetSelection",
       .Interface = "IM2MapView",
       .Call = [&] { return host.Service<IM2MapView>()->GetSelection(&ids); },
       .Out = [&] { return ids; }},
      {.Method = "SetObjectShapes",
       .Interface = "IM2MapObjects",
       .Call = [&] { return objects->SetObjectShapes(&object, list.Get()); }},
      {.Method = "CreateObject",
       .Interface = "IM2MapObjects",
       .Call = [&] { return objects->CreateObject(&layer, list.Get(), &created); }},
      {.Method = "AddShape",
       .Interface = "IM2ShapeList",
       .Call = [&] { return list->AddShape(mapContour.Get(), &style); },
       .Size =
           [&] {
             std::int32_t count = 0;
             EXPECT_EQ(list->GetCount(&count), S_OK);
             return count;
           }},
  };
  const struct {
    AllocationFailure Failure;
    HRESULT Answer;
    std::string Text;
    int OutOfMemoryCount;
  } failures[] = {{AllocationFailure::OutOfMemory, E_OUTOFMEMORY, std::string(kOutOfMemory), 1},
                  {AllocationFailure::OtherException, E_FAIL, kOtherFailureText, 0}};
  for (const auto& failure : failures) {
    for (const FailingCall& call : calls) {
      std::size_t failed = 0;
      for (;; ++failed) {
        SCOPED_TRACE(std::string(call.Method) + ", allocation " + std::to_string(failed + 1) + " fails");
        call.Prepare();
        contour = Junk<IM2Contour>();
        shapes = Junk<IM2ShapeList>();
        ids = Junk<IM2IDsList>();
        created = TM2ID::From("none");
        host.SetError("", "");
        const MapState before = StateOf(host);
        const int sizeBefore = call.Size();
        const int outOfMemoryBefore = host.OutOfMemoryCount();
        HRESULT result = S_OK;
        bool fired = false;
        {
          const FailingAllocation fault(failure.Failure, 0, failed);
          result = call.Call();
          fired = fault.Fired();
        }
        if (!fired) {
          EXPECT_EQ(result, S_OK) << "once no allocation fails";
          break;
        }
        EXPECT_EQ(result, failure.Answer);
        EXPECT_EQ(host.Error(), (ErrorPair{call.Interface, failure.Text}));
        EXPECT_EQ(host.OutOfMemoryCount() - outOfMemoryBefore, failure.OutOfMemoryCount);
        EXPECT_EQ(call.Out(), nullptr);
        EXPECT_EQ(created.Text(), "none");
        EXPECT_EQ(StateOf(host), before);
        EXPECT_EQ(call.Size(), sizeBefore);
      }
      EXPECT_GT(failed, 0u) << call.Method << " allocates nothing";
      for (IUnknown* out :
           {static_cast<IUnknown*>(contour), static_cast<IUnknown*>(shapes), static_cast<IUnknown*>(ids)})
        if (out && out != Junk<IUnknown>()) out->Release();
    }
  }
}

TEST_F(OutOfMemoryTest, JournalGetsTheAnswerAndTheErrorServiceAnswersWithoutItsEntry) {
  InterfacePtr<IM2ShapeList> shapes;
  ASSERT_EQ(objects->GetObjectShapes(&object, shapes.Out()), S_OK);
  const auto contour = ContourOf(shapes.Get(), 0);
  const TM2Point added = Point(5, 5);

  // The work fails after the call was journaled: its entry gets the answer.
  EXPECT_EQ(WhenAllocationFails(AllocationFailure::OutOfMemory, kPointsCopy,
                                [&] { return contour->AddPoint(&added); }),
            E_OUTOFMEMORY);
  ASSERT_FALSE(host.Journal().empty());
  EXPECT_EQ(host.Journal().back().Name(), "IM2Contour.AddPoint");
  EXPECT_EQ(host.Journal().back().Result, E_OUTOFMEMORY);

  // No room for the journal's entry: a call fails, and is not journaled.
  const std::size_t journaled = host.Journal().size();
  const TM2ID anyLayer{};
  const TM2MapRect everywhere{-1e9, -1e9, 1e9, 1e9};
  IM2IDsList* ids = Junk<IM2IDsList>();
  EXPECT_EQ(
      WhenAllocationFails(AllocationFailure::OutOfMemory, 0,
                          [&] { return objects->FindObjectsInRect(&anyLayer, -1, &everywhere, 0, &ids); }),
      E_OUTOFMEMORY);
  EXPECT_EQ(ids, nullptr);
  EXPECT_EQ(host.Journal().size(), journaled);
  EXPECT_EQ(host.OutOfMemoryCount(), 2);

  // The error service, through which such a failure is told, answers all the same.
  const auto source = TM2ErrorText::From("Source");
  const auto message = TM2ErrorText::From("A message longer than any text kept in place");
  EXPECT_EQ(WhenAllocationFails(AllocationFailure::OutOfMemory, 0,
                                [&] { return host.ErrorInfo()->SetError(&source, &message); }),
            S_OK);
  EXPECT_EQ(host.Error(), (ErrorPair{"Source", "A message longer than any text kept in place"}));
  EXPECT_EQ(host.Journal().size(), journaled);
  EXPECT_EQ(host.OutOfMemoryCount(), 3);
}

TEST(OutOfMemoryAccounting, ReleasesNeedNoMemoryAndAMiscountIsCountedWithoutItsText) {
  Host host;
  // More than the shells of released objects that the host keeps.
  std::vector<IM2Contour*> contours(3000);
  for (IM2Contour*& contour : contours)
    ASSERT_EQ(host.Service<IM2MapObjects>()->CreateContour(&contour), S_OK);
  {
    const FailingAllocation fault(AllocationFailure::OutOfMemory);
    for (IM2Contour* contour : contours) contour->Release();
    EXPECT_FALSE(fault.Fired()) << "a release allocated";
    contours.back()->Release();  // one too many: the text of the fault cannot be kept
    EXPECT_TRUE(fault.Fired());
  }
  EXPECT_TRUE(host.HeldReferences().empty());
  EXPECT_EQ(host.ReferenceFaults(), std::vector<std::string>{"1 more, not told: memory ran out"});
}

}  // namespace
}  // namespace refhost::testing
