// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "util/image_names.h"

namespace zendavo {
namespace {

struct NameCase {
    const char* name;
    bool listed;
};

TEST(ImageNamesTest, TakesTheNamesPhotosComeUnder)
{
    const NameCase cases[] = {
        // JPEG and PNG: the last three bytes, in the two cases given.
        {"photo.jpg", true}, {"PHOTO.JPG", true}, {"photojpg", true}, {"a.png", true},
        {"a.PNG", true}, {"a.Jpg", false}, {"a.jpeg", false}, {"jp", false}, {"", false},
        // Phones and the web: the extension with its dot, any case.
        {"IMG_0001.HEIC", true}, {"img.heic", true}, {"img.HeIf", true}, {"img.hif", true},
        {"img.AVIF", true}, {"logo.webp", true}, {"logo.WebP", true}, {"x.jxl", true},
        {"x.JXL", true}, {".webp", true},
        // Without the dot, or with the extension not at the end, they are other files.
        {"heic", false}, {"photoheic", false}, {"a.webp.txt", false}, {"a.heics", false},
        {"a.jxl ", false}, {"a.avi", false}, {"a.gif", false}, {"a.tif", false},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(isListedImageName(c.name), c.listed) << '"' << c.name << '"';
}

}  // namespace
}  // namespace zendavo
