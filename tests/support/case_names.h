// SPDX-License-Identifier: MIT
// Name generators for the cases of a table of parameters, so that each case runs under a name that
// says what it is.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace nyq::testing {

// Names a case after its `name` field, which is a valid test name already.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return info.param.name;
    }
};

// Names a case after its `what`, in letters and digits only.
struct NameFromWhat {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string name;
        for (const char* c = info.param.what; *c != '\0'; ++c) {
            if (std::isalnum(static_cast<unsigned char>(*c)) != 0) {
                name += *c;
            }
        }
        return name;
    }
};

}  // namespace nyq::testing
