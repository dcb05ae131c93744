/*
 * Registers a small chain of types, an interface, an abstract class and a concrete one, and looks
 * them up through ReflectionUtility. The tests find types by current, former and
 * assembly-qualified names, create one through its interface, and list the heirs of a base.
 * Lookups depend on the registrations at global scope, which hold both the names and the base
 * links.
 */
#include <gtest/gtest.h>

#include "engine/log/Debug.h"
#include "engine/types/Types.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"
#include "publisher/core/utilities/ReflectionUtility.h"

namespace ReflectionProbe {
struct IService {
    virtual ~IService() = default;
    virtual int Id() const = 0;
};
// Id stays undefined here, so the type is abstract and the default listing of heirs skips it.
struct AbstractService : IService {};
struct LoggerService : AbstractService {
    int Id() const override { return 7; }
};
}  // namespace ReflectionProbe

ENGINE_REGISTER(ReflectionProbe::IService);
ENGINE_REGISTER(ReflectionProbe::AbstractService, ReflectionProbe::IService);
// Only the direct base is named, so getting from LoggerService to IService means following two
// links.
ENGINE_REGISTER(ReflectionProbe::LoggerService, ReflectionProbe::AbstractService);
ENGINE_REGISTER_FORMER(ReflectionProbe::LoggerService, "Old.Names.LoggerService");

namespace Mirelo {
namespace {

TEST(ReflectionUtilityTest, FindsTypesByCurrentAndFormerNames) {
    EXPECT_EQ(ReflectionUtility::StripAssemblyFullyQualifiedTypeName(
                  "A.B, Asm, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null"),
              "A.B, Asm");
    // The former name was registered without an assembly, so the assembly and version parts must
    // not prevent the match.
    const engine::TypeInfo* type = ReflectionUtility::GetTypeIncludingFormerNames(
        "Old.Names.LoggerService, OldAssembly, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->type, std::type_index(typeid(ReflectionProbe::LoggerService)));
    EXPECT_TRUE(ReflectionUtility::GetTypeIncludingFormerNames("ReflectionProbe.LoggerService"));
    EXPECT_FALSE(ReflectionUtility::GetTypeIncludingFormerNames(""));
    EXPECT_FALSE(ReflectionUtility::GetTypeIncludingFormerNames("No.Such.Type"));

    auto service = ReflectionUtility::CreateInstance<ReflectionProbe::IService>("Old.Names.LoggerService");
    ASSERT_TRUE(service);
    EXPECT_EQ(service->Id(), 7);
}

TEST(ReflectionUtilityTest, AnUnresolvedGenericNameGoesThroughTheErrorPolicy) {
    engine::LogCapture log;
    // With throwing off, the failure becomes a log entry and a null result that the test can
    // check.
    Exceptions::SetThrowExceptions(false);
    EXPECT_FALSE(ReflectionUtility::GetTypeIncludingFormerNames("List`1[[X.Y]]"));
    EXPECT_EQ(log.Count(engine::LogType::Error, "Generic types names are required to have assembly name specified"), 1);
}

TEST(ReflectionUtilityTest, InheritingTypesLeaveOutAbstractOnesUnlessAsked) {
    auto concrete = ReflectionUtility::GetInheritingTypes<ReflectionProbe::IService>();
    ASSERT_EQ(concrete.size(), 1u);
    EXPECT_EQ(concrete[0]->type, std::type_index(typeid(ReflectionProbe::LoggerService)));
    // With both flags set the list grows from one to three: LoggerService, AbstractService and
    // IService itself.
    EXPECT_EQ(ReflectionUtility::GetInheritingTypes<ReflectionProbe::IService>(true, true).size(), 3u);
    EXPECT_TRUE(ReflectionUtility::InheritsOrImplements(*concrete[0], typeid(ReflectionProbe::IService)));
}

}  // namespace
}  // namespace Mirelo
