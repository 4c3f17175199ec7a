#pragma once
// What the scrambler tests share: a scrambler on the shipped default key.
// Each test file that includes it gets its own copy (anonymous namespace).
#include <gtest/gtest.h>

#include "foundation/Criptografia.h"
#include "support/ChaveCriptografiaPadrao.h"

namespace tv {
namespace {

class CriptografiaTest : public ::testing::Test {
protected:
    const TCriptografia cripto{teste::ChaveCriptografiaPadrao()};
};

}  // namespace
}  // namespace tv
