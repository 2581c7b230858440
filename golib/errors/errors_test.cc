// Error values: wrapping, the not-exist property, path errors.
#include "golib/errors/errors.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/strconv/strconv.h"
#include "golib/syscall/syscall.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace golib {
namespace {

// A type that declares itself as "does not exist" without wrapping it.
struct notFound final : ErrorValue {
  std::string Error() const override { return "no such module"; }
  // Only this one target matches; the type wraps nothing, so Is is the sole way to it.
  bool Is(const error& target) const override { return target == os::ErrNotExist; }
};

TEST(ErrorsTest, NotExistThroughWrapsAndDeclarations) {
  // The test relies on /x/y not existing on the machine.
  auto [f, err] = os::Open("/x/y");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Error(), "open /x/y: no such file or directory");
  EXPECT_TRUE(os::IsNotExist(err));
  // Two layers of %w lie over the path error, so the walk has to go down more than one level.
  error twice = fmt::Errorf("reading go.mod: %w", fmt::Errorf("module m: %w", err));
  EXPECT_TRUE(os::IsNotExist(twice));
  // With %v only the text is kept, and the link to the cause is lost.
  EXPECT_FALSE(os::IsNotExist(fmt::Errorf("flattened: %v", err)));
  EXPECT_TRUE(os::IsNotExist(MakeError<notFound>()));
  // The match sits in the second branch, so the walk must go on after "a" fails.
  EXPECT_TRUE(os::IsNotExist(errors::Join({errors::New("a"), MakeError<notFound>()})));
  EXPECT_FALSE(os::IsNotExist(syscall::MakeErrno(EACCES)));
  EXPECT_TRUE(os::IsPermission(syscall::MakeErrno(EACCES)));

  std::shared_ptr<const os::PathError> pe;
  // A failure must stop the test, as pe is dereferenced next.
  ASSERT_TRUE(errors::As(twice, &pe));
  EXPECT_EQ(pe->Op, "open");
  EXPECT_EQ(pe->Path, "/x/y");
  EXPECT_TRUE(syscall::MakeErrno(ENOENT) == pe->Err); // Errno compares by value
  EXPECT_EQ(fmt::Sprintf("%T", err), "*fs.PathError");
}

TEST(ErrorsTest, IdentityAndNil) {
  error a = errors::New("x"), b = errors::New("x");
  EXPECT_FALSE(a == b); // distinct values with equal texts
  EXPECT_TRUE(errors::Is(a, a));
  EXPECT_FALSE(errors::Is(nullptr, a));
  EXPECT_TRUE(errors::Is(nullptr, nullptr));
  // Joining only nils gives nil, not an empty error.
  EXPECT_FALSE(errors::Join({nullptr, nullptr}));
  EXPECT_EQ(errors::Join({a, b}).Error(), "x\nx");
}

TEST(ErrorsTest, NumErrorText) {
  auto [n, err] = strconv::Atoi("12a");
  EXPECT_EQ(err.Error(), "strconv.Atoi: parsing \"12a\": invalid syntax");
  // The sentinel is found behind the longer message, so callers need not compare texts.
  EXPECT_TRUE(errors::Is(err, strconv::ErrSyntax));
}

} // namespace
} // namespace golib
