#include "xmla/xmla_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "base/import_error.h"
#include "tests/support/http_server.h"
#include "tests/support/private_server.h"

namespace importkcd {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::http_answer;
using testing::HttpServer;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::rowset_answer;
using testing::soap_answer;
using ::testing::StartsWith;

/// What the client says when a server answers with these bytes.
std::string failure_with(const std::optional<std::string>& answer, HttpLimits limits = {}) {
  const HttpServer server([&](const std::string&) { return answer; });
  try {
    XmlaClient(server.address(), limits).databases();
  } catch (const ImportError& error) {
    EXPECT_EQ(error.source(), "XMLA server");
    auto text = error.description();
    if (const auto at = text.find(server.address()); at != std::string::npos) {
      text.replace(at, server.address().size(), "ADDRESS");
    }
    return text;
  }
  return "";
}

const std::string one_cell =
    "<r><return><root><OlapInfo><AxesInfo/></OlapInfo><Axes/><CellData>"
    "<Cell CellOrdinal=\"0\"><Value>7</Value></Cell></CellData></root></return></r>";

TEST(XmlaClient, DatabasesComeInTheServersOrder) {
  const HttpServer server([](const std::string&) {
    return rowset_answer({"<CATALOG_NAME>Zoo &amp; Sons</CATALOG_NAME>",
                          "<CATALOG_NAME>Läden</CATALOG_NAME><DESCRIPTION>d</DESCRIPTION>"});
  });
  EXPECT_THAT(XmlaClient(server.address()).databases(), ElementsAre("Zoo & Sons", "Läden"));
  ASSERT_EQ(server.requests().size(), 1U);
  EXPECT_THAT(server.requests()[0], StartsWith("POST /xmla HTTP/1.1\r\n"));
  EXPECT_THAT(server.requests()[0], HasSubstr("\r\nContent-Type: text/xml; charset=utf-8\r\n"));
  EXPECT_THAT(server.requests()[0],
              HasSubstr("\r\nSOAPAction: \"urn:schemas-microsoft-com:xml-analysis:Discover\"\r\n"));
  EXPECT_THAT(server.requests()[0], HasSubstr("<RequestType>DBSCHEMA_CATALOGS</RequestType>"));
}

TEST(XmlaClient, AServerWithoutDatabasesGivesNone) {
  const HttpServer server([](const std::string&) { return rowset_answer({}); });
  EXPECT_THAT(XmlaClient(server.address()).databases(), IsEmpty());
}

TEST(XmlaClient, CubesAreThoseOfTheDatabase) {
  const HttpServer server([](const std::string&) {
    return rowset_answer(
        {"<CATALOG_NAME>A</CATALOG_NAME><CUBE_NAME>Sales</CUBE_NAME><CUBE_TYPE>CUBE</CUBE_TYPE>"
         "<DESCRIPTION>Every line</DESCRIPTION>",
         "<CATALOG_NAME>A</CATALOG_NAME><CUBE_NAME>Trade</CUBE_NAME>"
         "<CUBE_TYPE>VIRTUAL CUBE</CUBE_TYPE>",
         "<CATALOG_NAME>B</CATALOG_NAME><CUBE_NAME>Other</CUBE_NAME>"});
  });
  const auto cubes = XmlaClient(server.address()).cubes("A");
  ASSERT_EQ(cubes.size(), 2U);
  EXPECT_EQ(cubes[0].name, "Sales");
  EXPECT_FALSE(cubes[0].is_virtual);
  EXPECT_EQ(cubes[0].description, "Every line");
  EXPECT_EQ(cubes[1].name, "Trade");
  EXPECT_TRUE(cubes[1].is_virtual);
  EXPECT_THAT(server.requests().at(0),
              HasSubstr("<RestrictionList><CATALOG_NAME>A</CATALOG_NAME></RestrictionList>"));
}

TEST(XmlaClient, AQuestionGoesToItsDatabase) {
  const HttpServer server([](const std::string&) { return soap_answer(one_cell); });
  const auto dataset = XmlaClient(server.address()).execute("select from [A]", "Zoo & Sons");
  EXPECT_EQ(dataset.cells.at(0).value, "7");
  EXPECT_THAT(server.requests().at(0), HasSubstr("<Statement>select from [A]</Statement>"));
  EXPECT_THAT(server.requests().at(0), HasSubstr("<Catalog>Zoo &amp; Sons</Catalog>"));
  EXPECT_THAT(server.requests().at(0), Not(HasSubstr("Olap-Role")));
}

TEST(XmlaClient, ARoleTravelsInAHeaderWhateverItsName) {
  const HttpServer server([](const std::string&) { return soap_answer(one_cell); });
  XmlaClient(server.address()).execute("select", "A", "Chef, Läden\r\nX: y");
  EXPECT_THAT(server.requests().at(0),
              HasSubstr("\r\nOlap-Role: Chef%2C%20L%C3%A4den%0D%0AX%3A%20y\r\n"));
}

TEST(XmlaClient, AFaultIsToldInTheServersWordsWhateverTheStatus) {
  const std::string fault =
      "<Envelope><Body><Fault><faultstring>short</faultstring><detail><error><desc>MDX cube "
      "'Läden' not found</desc></error></detail></Fault></Body></Envelope>";
  EXPECT_EQ(failure_with(http_answer(fault)), "MDX cube 'Läden' not found");
  EXPECT_EQ(failure_with(http_answer(fault, "500 Internal Server Error")),
            "MDX cube 'Läden' not found");
}

TEST(XmlaClient, AnErrorInsideOfAnAnswerIsTold) {
  EXPECT_EQ(failure_with(soap_answer("<r><root><Exception/><Messages><Error ErrorCode=\"1\" "
                                     "Description=\"Out of memory\"/></Messages></root></r>")),
            "Out of memory");
}

TEST(XmlaClient, WhatIsNoXmlaAnswerIsToldApart) {
  EXPECT_EQ(failure_with(http_answer("")), "ADDRESS gives no XMLA answer: it is empty");
  EXPECT_EQ(failure_with(http_answer("<!DOCTYPE html><html></html>", "200 OK", "text/html")),
            "ADDRESS gives no XMLA answer: it declares a document type");
  EXPECT_EQ(failure_with(http_answer("<html><body>Busy</body></html>", "503 Busy", "text/html")),
            "ADDRESS gives no XMLA answer (HTTP status 503): it is an XML document of another kind "
            "(html)");
  EXPECT_EQ(failure_with(http_answer("plain words", "500 Oops", "text/plain")),
            "ADDRESS gives no XMLA answer (HTTP status 500): it is no XML");
  EXPECT_EQ(failure_with(soap_answer("")), "ADDRESS gives no XMLA answer: it has no result");
  EXPECT_EQ(failure_with("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\n"
                         "Content-Length: 0\r\n\r\n"),
            "ADDRESS gives no XMLA answer (HTTP status 302): it is empty");
}

TEST(XmlaClient, AnAnswerThatEndsEarlyIsAFailure) {
  EXPECT_THAT(failure_with("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<Envelope>"),
              StartsWith("ADDRESS: "));
  EXPECT_THAT(failure_with(""), StartsWith("ADDRESS: "));
  const auto whole = rowset_answer({"<CATALOG_NAME>A</CATALOG_NAME>"});
  const auto body = whole.substr(whole.find("\r\n\r\n") + 4);
  for (std::size_t length = 0; length < body.size() - 1; length += 7) {
    EXPECT_THAT(failure_with("HTTP/1.0 200 OK\r\n\r\n" + body.substr(0, length)),
                StartsWith("ADDRESS gives no XMLA answer: "))
        << length;
  }
}

TEST(XmlaClient, WhatIsNoHttpIsAFailure) {
  EXPECT_THAT(failure_with("SSH-2.0-OpenSSH_9.2p1\r\n"), StartsWith("ADDRESS: "));
}

TEST(XmlaClient, AnAnswerMayNotBeLargerThanTheLimit) {
  HttpLimits limits;
  limits.bytes = std::size_t{1} << 20U;
  EXPECT_EQ(failure_with(http_answer(std::string((1U << 20U) + 1, ' ')), limits),
            "ADDRESS: the answer is larger than 1 MiB");
  EXPECT_EQ(failure_with("HTTP/1.0 200 OK\r\n\r\n" + std::string(3U << 20U, ' '), limits),
            "ADDRESS: the answer is larger than 1 MiB");
}

TEST(XmlaClient, AServerThatSaysNothingIsGivenUp) {
  HttpLimits limits;
  limits.time = std::chrono::milliseconds(300);
  EXPECT_EQ(failure_with(std::nullopt, limits), "ADDRESS: no whole answer within 0.3 seconds");
}

TEST(XmlaClient, AnAddressWhereNobodyListensIsAFailureThatNamesNoPassword) {
  const auto port = std::to_string(testing::free_port());
  try {
    static_cast<void>(XmlaClient("http://anna:secret@127.0.0.1:" + port + "/x").databases());
    FAIL() << "somebody answers";
  } catch (const ImportError& error) {
    EXPECT_THAT(error.description(), StartsWith("http://127.0.0.1:" + port + "/x: "));
    EXPECT_THAT(error.description(), Not(HasSubstr("secret")));
  }
}

TEST(XmlaClient, OtherProtocolsAreNotSpoken) {
  EXPECT_THAT([&] { static_cast<void>(XmlaClient("file:///etc/passwd").databases()); },
              ::testing::ThrowsMessage<ImportError>(
                  ::testing::StartsWith("file:///etc/passwd: Protocol \"file\" not supported")));
}

TEST(XmlaClient, LogsInWithUserAndPassword) {
  const HttpServer server([](const std::string& request) {
    return request.find("\r\nAuthorization: Basic YW5uYTpnZWhlaW06w7w=\r\n") == std::string::npos
               ? http_answer("who is there?\n", "401 Unauthorized", "text/plain")
               : rowset_answer({"<CATALOG_NAME>A</CATALOG_NAME>"});
  });
  const auto asked_as = [&](const HttpAccess& access) -> std::string {
    try {
      return XmlaClient(server.address(), {}, access).databases().at(0);
    } catch (const ImportError& error) {
      return error.description();
    }
  };
  EXPECT_EQ(asked_as({.user = "anna", .password = "geheim:ü"}), "A");
  EXPECT_EQ(server.requests().size(), 1U) << "it waited to be asked";
  EXPECT_EQ(asked_as({.user = "anna", .password = "other"}),
            server.address() + " refuses the login");
  EXPECT_EQ(asked_as({}), server.address() + " asks for a login: --user names one");
}

TEST(XmlaClient, CubesThatCannotBeAskedHaveReasons) {
  const HttpServer server([](const std::string&) {
    return rowset_answer(
        {"<CATALOG_NAME>A</CATALOG_NAME><CUBE_NAME>Sales</CUBE_NAME><REASON>no "
         "table</REASON>"});
  });
  const auto cubes = XmlaClient(server.address()).unserved_cubes("A");
  ASSERT_EQ(cubes.size(), 1U);
  EXPECT_EQ(cubes[0].name + ": " + cubes[0].reason, "Sales: no table");
  EXPECT_THAT(server.requests()[0], HasSubstr("<CATALOG_NAME>A</CATALOG_NAME>"));
  const HttpServer other([](const std::string&) {
    return soap_answer("<Fault><faultstring>what list?</faultstring></Fault>");
  });
  EXPECT_TRUE(XmlaClient(other.address()).unserved_cubes("A").empty());
}

TEST(XmlaClient, FiguresAreForgottenByAnOrder) {
  const HttpServer server(
      [](const std::string&) { return soap_answer("<r><return><root/></return></r>"); });
  XmlaClient(server.address()).forget_figures("A & B");
  XmlaClient(server.address()).forget_figures("");
  EXPECT_THAT(server.requests()[0],
              HasSubstr("<Command><ClearCache><Object><DatabaseID>A &amp; B</DatabaseID></Object>"
                        "</ClearCache></Command>"));
  EXPECT_THAT(server.requests()[1], HasSubstr("<Command><ClearCache/></Command>"));
}

}  // namespace
}  // namespace importkcd
