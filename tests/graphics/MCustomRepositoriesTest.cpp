/*
 * Fills a knob and a button repository with the same kinds of content, looks pictures up by name
 * and destroys the repositories, so that a leak-checking build can judge their destructors. Fill
 * is a template that takes makeItem from the caller, because the two hold different item types.
 */
#include "graphics/MCustomRepositories.h"

#include "graphics/MFileIcons.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fills a repository with everything it owns: a definition with children, items and pictures,
// some loaded and one a copy of another. The sanitizer build reports anything its destructor
// leaves behind.
template <class Repository, class MakeItem>
void Fill(Repository& repository, MakeItem makeItem)
{
    repository.GetName() = MStringT<60>("Set");
    repository.GetDefinition().AddSubItem(MStringT<60>("knob")).AddSubItem(MStringT<60>("image"));
    for (int i = 0; i < 3; ++i)
        repository.GetItems().Add(makeItem(i));
    // No bitmap is requested here. Pictures load when a test asks for them, and "Unused" is not
    // asked for, so destruction meets both states.
    auto* face = new MBitmapOnDemand(MFileIcon_home, MFileIcon_homeSize);
    repository.GetPictures().Add(MStringT<60>("Face"), face);
    repository.GetPictures().Add(MStringT<60>("Copy"), new MBitmapOnDemand(*face));
    repository.GetPictures().Add(MStringT<60>("Unused"),
                                 new MBitmapOnDemand(MFileIcon_home, MFileIcon_homeSize));
}

} // namespace

TEST(MCustomRepositories, KnobRepositoryFindsPicturesIgnoringCaseAndReleasesEverything)
{
    auto repository = std::make_unique<MCustomKnobRepository>();
    Fill(*repository,
         [](int i) { return new MCustomKnobRepository::MItem{MStringT<60>(std::to_string(i).c_str())}; });

    MBitmapOnDemand* face = repository->GetPicture(MStringT<60>("fACE"));
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->GetBitmap(), nullptr);
    EXPECT_GT(face->GetBitmap()->GetWidth(), 0);
    MBitmap* copy = repository->GetPicture(MStringT<60>("copy"))->GetBitmap();
    EXPECT_EQ(copy->GetWidth(), face->GetBitmap()->GetWidth());
    // An unknown name gives null, so callers must check before using the result.
    EXPECT_EQ(repository->GetPicture(MStringT<60>("Back")), nullptr);
    EXPECT_EQ(repository->GetItems().GetCount(), 3);
    // Destroys the repository inside the test body; face and copy point to things it owns and must
    // not be used after this.
    repository.reset();
}

TEST(MCustomRepositories, ButtonRepositoryReleasesItsNamesAndPictures)
{
    auto repository = std::make_unique<MCustomButtonRepository>();
    Fill(*repository, [](int i) { return new MStringT<60>(std::to_string(i).c_str()); });
    // Loads only the copy; its source is not asked for a bitmap by this test.
    ASSERT_NE(repository->GetPicture(MStringT<60>("COPY"))->GetBitmap(), nullptr);
    repository.reset();

    // An empty repository has nothing to release.
    MCustomButtonRepository empty;
    EXPECT_EQ(empty.GetPicture(MStringT<60>("Face")), nullptr);
}
