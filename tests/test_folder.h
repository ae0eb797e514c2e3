// A fresh folder for one test, removed afterwards.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/text.h"

class TestFolder : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so it needs a string of our own that can be
        // changed.
        std::string Templ = testing::TempDir() + "mandolo-XXXXXX";
        ASSERT_NE(mkdtemp(Templ.data()), nullptr);
        // The slash at the end lets Path and Path8 simply append a name.
        Dir8 = Templ + "/";
        Dir = Utf8ToText(Dir8);
    }
    // Write permission comes back first, because rm cannot empty a folder that a test has made
    // read-only.
    void TearDown() override { std::system(("chmod -R u+w '" + Dir8 + "'; rm -rf '" + Dir8 + "'").c_str()); }

    std::u16string Path(const std::string &Name) const { return Dir + Utf8ToText(Name); }
    std::string Path8(const std::string &Name) const { return Dir8 + Name; }
    void Write(const std::string &Name, const std::string &Content) const {
        std::ofstream F(Path8(Name), std::ios::binary);
        F << Content;
    }
    std::string Read(const std::string &Name) const {
        std::ifstream F(Path8(Name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(F), {});
    }

    std::u16string Dir;
    std::string Dir8;
};
