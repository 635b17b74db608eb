#include "xmla/xmla_address.h"

#include <gtest/gtest.h>

namespace importkcd {
namespace {

TEST(XmlaAddress, BeginsWithHttpInAnyLetterCase) {
  EXPECT_TRUE(is_xmla_address("http://olap1:8080/xmla"));
  EXPECT_TRUE(is_xmla_address("HTTPS://olap1/"));
  EXPECT_FALSE(is_xmla_address("olap1"));
  EXPECT_FALSE(is_xmla_address("httpserver"));
  EXPECT_FALSE(is_xmla_address("mondrian:http://olap1"));
  EXPECT_FALSE(is_xmla_address(""));
}

TEST(XmlaAddress, IsShownWithoutUserAndPassword) {
  EXPECT_EQ(shown_address("http://anna:secret@olap1:80/xmla"), "http://olap1:80/xmla");
  EXPECT_EQ(shown_address("https://anna:s@cret@olap1"), "https://olap1");
  EXPECT_EQ(shown_address("http://olap1/a@b"), "http://olap1/a@b");
  EXPECT_EQ(shown_address("http://olap1/xmla"), "http://olap1/xmla");
}

TEST(XmlaAddress, LoopbackIsKnownByItsHost) {
  for (const auto* address : {"http://localhost/", "http://LocalHost:1/x", "http://127.0.0.1:8712",
                              "http://anna:secret@127.0.1.1/", "https://[::1]:80/xmla"}) {
    EXPECT_TRUE(is_loopback_address(address)) << address;
  }
  for (const auto* address : {"http://localhost.example.com/", "http://olap1/127.0.0.1",
                              "http://127.0.0.1@olap1/", "http://[::11]/", "http://1.127.0.0/"}) {
    EXPECT_FALSE(is_loopback_address(address)) << address;
  }
}

}  // namespace
}  // namespace importkcd
