#include "mondrian/mapping/jdbc_connection.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <system_error>

#include "base/connection_text.h"
#include "base/import_error.h"
#include "base/name_folding.h"
#include "base/text.h"
#include "mondrian/not_expressible.h"

namespace importkcd {
namespace {

constexpr std::string_view jdbc_prefix = "jdbc:";
constexpr std::string_view postgresql_driver = "org.postgresql.Driver";
constexpr std::string_view mariadb_driver = "org.mariadb.jdbc.Driver";
constexpr std::string_view sql_server_driver = "net.sourceforge.jtds.jdbc.Driver";

bool contains_one_of(const std::string& text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

/// What an address says about the database behind it.
struct KnownAddress {
  std::string_view prefix;
  DatabaseKind kind;
  std::string_view driver;
};

constexpr std::array known_addresses{
    KnownAddress{"jdbc:postgresql:", DatabaseKind::postgresql, postgresql_driver},
    KnownAddress{"jdbc:mariadb:", DatabaseKind::mariadb, mariadb_driver},
    KnownAddress{"jdbc:mysql:", DatabaseKind::mariadb, ""},
    KnownAddress{"jdbc:jtds:", DatabaseKind::sql_server, sql_server_driver},
    KnownAddress{"jdbc:sqlserver:", DatabaseKind::sql_server, ""},
    KnownAddress{"jdbc:oracle:", DatabaseKind::upper_case, ""},
    KnownAddress{"jdbc:db2:", DatabaseKind::upper_case, ""},
    KnownAddress{"jdbc:h2:", DatabaseKind::upper_case, ""},
    KnownAddress{"jdbc:hsqldb:", DatabaseKind::upper_case, ""},
    KnownAddress{"jdbc:derby:", DatabaseKind::upper_case, ""},
    KnownAddress{"jdbc:firebirdsql:", DatabaseKind::upper_case, ""},
    KnownAddress{"jdbc:snowflake:", DatabaseKind::upper_case, ""},
    KnownAddress{"jdbc:redshift:", DatabaseKind::postgresql, ""},
};

JdbcConnection connection_of_address(std::string_view text) {
  JdbcConnection connection;
  connection.url = text;
  const auto folded = lower_cased(text);
  for (const auto& known : known_addresses) {
    if (folded.starts_with(known.prefix)) {
      connection.kind = known.kind;
      connection.driver = known.driver;
    }
  }
  return connection;
}

/// Characters that an address would take for its own.
void check_part(std::string_view part, const char* what, std::string_view forbidden) {
  if (part.find_first_of(forbidden) != std::string_view::npos) {
    throw NotExpressible(std::string("the name of the ") + what + " '" + std::string(part) +
                         "' cannot be part of a JDBC address");
  }
}

void check_port(const std::string& port) {
  constexpr unsigned highest = 65535;
  check_part(port, "port", "/;?# ");
  unsigned number = 0;
  const auto* const end = port.data() + port.size();
  const auto [rest, fault] = std::from_chars(port.data(), end, number);
  if (fault != std::errc() || rest != end || number == 0 || number > highest) {
    throw NotExpressible("the port '" + port + "' is no number from 1 to 65535");
  }
}

/// The address of a server, each part fit to stand in a JDBC address. `port` counts when the server
/// is named without one. What follows a comma is a port, not a second server.
ServerAddress checked_address(std::string_view server, const std::string& port) {
  auto address = server_address(server);
  if (address.port.empty()) {
    address.port = port;
  }
  check_part(address.host, "server", "/;?# ");
  check_part(address.instance, "instance", "/;?# ");
  if (!address.port.empty()) {
    check_port(address.port);
  }
  return address;
}

std::string with_port(const ServerAddress& address) {
  return address.host + (address.port.empty() ? "" : ":" + address.port);
}

bool is_yes(const std::string& value) {
  const auto folded = lower_cased(value);
  return folded == "yes" || folded == "true" || folded == "sspi" || folded == "1" ||
         folded == "mandatory" || folded == "strict";
}

void take_login(const ConnectionValues& items, JdbcConnection& connection) {
  connection.user = items.value({"User ID", "UID", "User", "Username", "User Name"});
  connection.password = items.value({"Password", "PWD"});
}

JdbcConnection sql_server(const ConnectionValues& items) {
  JdbcConnection connection{DatabaseKind::sql_server, {}, std::string(sql_server_driver), {}, {}};
  const auto address =
      checked_address(items.value({"Data Source", "Server", "Address", "Addr", "Network Address"}),
                      items.value({"Port"}));
  const auto database = items.value({"Initial Catalog", "Database"});
  check_part(database, "database", ";/");
  connection.url =
      "jdbc:jtds:sqlserver://" + with_port(address) + (database.empty() ? "" : "/" + database);
  if (!address.instance.empty() && address.port.empty()) {
    connection.url += ";instance=" + address.instance;
  }
  if (is_yes(items.value({"Encrypt", "Use Encryption for Data"}))) {
    connection.url += ";ssl=require";
  }
  take_login(items, connection);
  if (connection.user.empty() &&
      is_yes(items.value({"Integrated Security", "Trusted_Connection"}))) {
    throw NotExpressible(
        "the connection text logs in with a Windows account (integrated security); it must name "
        "a user and a password");
  }
  return connection;
}

JdbcConnection postgresql(const ConnectionValues& items) {
  JdbcConnection connection{DatabaseKind::postgresql, {}, std::string(postgresql_driver), {}, {}};
  const auto address = checked_address(items.value({"Server", "Servername", "Data Source", "Host"}),
                                       items.value({"Port"}));
  const auto database = items.value({"Database", "Initial Catalog", "Location"});
  connection.url =
      "jdbc:postgresql://" + with_port(address) + "/" + percent_encoded(database, address_marks);
  if (const auto ssl = items.value({"SSLmode", "SSL Mode"}); !ssl.empty()) {
    connection.url += "?sslmode=" + percent_encoded(lower_cased(ssl), address_marks);
  }
  take_login(items, connection);
  return connection;
}

JdbcConnection mariadb(const ConnectionValues& items) {
  JdbcConnection connection{DatabaseKind::mariadb, {}, std::string(mariadb_driver), {}, {}};
  const auto address = checked_address(
      items.value({"Server", "Servername", "TCPIP", "Data Source", "Host"}), items.value({"Port"}));
  const auto database = items.value({"Database", "DB", "Initial Catalog"});
  check_part(database, "database", "/?");
  connection.url = "jdbc:mariadb://" + with_port(address) + "/" + database;
  take_login(items, connection);
  return connection;
}

/// Takes what stands in front of a mark, or all of it, and the mark off a text.
std::string_view take_front(std::string_view& text, char mark) {
  const auto at = text.find(mark);
  const auto front = text.substr(0, at);
  text.remove_prefix(at == std::string_view::npos ? text.size() : at + 1);
  return front;
}

/// Undoes percent_encoded().
std::string percent_decoded(std::string_view text) {
  constexpr std::size_t digits = 2;
  constexpr int hexadecimal = 16;
  std::string result{take_front(text, '%')};
  while (!text.empty()) {
    const auto code = text.substr(0, digits);
    unsigned byte = 0;
    const auto [rest, fault] =
        std::from_chars(code.data(), code.data() + code.size(), byte, hexadecimal);
    if (fault != std::errc() || rest != code.data() + digits || byte == 0) {
      throw NotExpressible("the address has a '%' that no code of a character follows");
    }
    result += static_cast<char>(byte);
    text.remove_prefix(digits);
    result += take_front(text, '%');
  }
  return result;
}

/// Host and port of an address; the host stays in its brackets.
ServerAddress address_in_uri(std::string_view text) {
  ServerAddress address;
  const auto bracket = text.starts_with('[') ? text.find(']') : std::string_view::npos;
  if (bracket != std::string_view::npos) {
    address.host = text.substr(0, bracket + 1);
    text.remove_prefix(bracket + 1);
    if (!take_front(text, ':').empty()) {
      throw NotExpressible("the address has more than a port behind ']'");
    }
  } else {
    address.host = percent_decoded(take_front(text, ':'));
  }
  address.port = text;
  check_part(address.host, "server", "/;?#&, ");
  if (!address.port.empty()) {
    check_port(address.port);
  }
  return address;
}

/// "postgresql://USER:PASSWORD@HOST:PORT/DATABASE?sslmode=MODE", as PostgreSQL's own programs take
/// it, without that beginning. A password may be anywhere in a text with a mistake: what is refused
/// is not quoted, except for host and port.
JdbcConnection connection_of_uri(std::string_view text) {
  JdbcConnection connection{DatabaseKind::postgresql, {}, std::string(postgresql_driver), {}, {}};
  auto parameters = text;
  auto path = take_front(parameters, '?');
  auto server = take_front(path, '/');
  if (path.find('@') != std::string_view::npos || parameters.find('@') != std::string_view::npos) {
    throw NotExpressible(
        "the address has an '@' behind its server; in names and passwords it is written '%40', a "
        "'/' is '%2F' and a '?' is '%3F'");
  }
  if (const auto at = server.rfind('@'); at != std::string_view::npos) {
    auto login = server.substr(0, at);
    server.remove_prefix(at + 1);
    connection.user = percent_decoded(take_front(login, ':'));
    connection.password = percent_decoded(login);
  }
  auto address = address_in_uri(server);
  if (address.host.empty()) {
    address.host = "localhost";
  }
  connection.url = "jdbc:postgresql://" + with_port(address) + "/" +
                   percent_encoded(percent_decoded(path), address_marks);
  while (!parameters.empty()) {
    auto value = take_front(parameters, '&');
    const auto name = take_front(value, '=');
    if (name == "sslmode") {
      connection.url += "?sslmode=" + percent_encoded(percent_decoded(value), address_marks);
    } else if (name == "user") {
      connection.user = percent_decoded(value);
    } else if (name == "password") {
      connection.password = percent_decoded(value);
    } else {
      throw NotExpressible(
          "the address has a parameter that is none of 'sslmode', 'user' and 'password'; with "
          "'jdbc:' in front it goes to the driver as it stands");
    }
  }
  return connection;
}

}  // namespace

JdbcConnection jdbc_connection(std::string_view connection_string) {
  if (lower_cased(connection_string.substr(0, jdbc_prefix.size())) == jdbc_prefix) {
    return connection_of_address(connection_string);
  }
  for (const std::string_view scheme : {"postgresql://", "postgres://"}) {
    if (lower_cased(connection_string.substr(0, scheme.size())) == scheme) {
      return connection_of_uri(connection_string.substr(scheme.size()));
    }
  }
  ConnectionValues items(connection_string);
  if (const auto inner = items.value({"Extended Properties"}); !inner.empty()) {
    // The bridge from OLE DB to ODBC carries the driver's own text inside.
    items = ConnectionValues(std::string(connection_string) + ";" + inner);
  }
  if (const auto address = items.value({"JDBC"}); !address.empty()) {
    if (!lower_cased(address).starts_with(jdbc_prefix)) {
      throw NotExpressible("what the connection text calls JDBC does not begin with 'jdbc:'");
    }
    auto connection = connection_of_address(address);
    take_login(items, connection);
    return connection;
  }
  const auto driver = lower_cased(items.value({"Driver"}));
  const auto reached_by = driver.empty() ? lower_cased(items.value({"Provider"})) : driver;
  if (contains_one_of(reached_by, {"postgre", "psqlodbc", "pgnp", "pgoledb"})) {
    return postgresql(items);
  }
  if (contains_one_of(reached_by, {"mariadb", "maodbc", "mysql", "myodbc"})) {
    return mariadb(items);
  }
  if (contains_one_of(reached_by, {"sqloledb", "sqlncli", "msoledbsql", "sql server", "sqlserver",
                                   "freetds", "tdsodbc", "sql native client"})) {
    return sql_server(items);
  }
  if (!items.value({"DSN"}).empty()) {
    throw NotExpressible(
        "the connection text names an ODBC data source (DSN); it must name the driver and the "
        "server themselves");
  }
  throw NotExpressible(
      "the connection text names no kind of database that the engine can reach: SQL Server, "
      "PostgreSQL, MariaDB, or an address that begins with 'jdbc:'");
}

std::string engine_connect_string(const JdbcConnection& connection,
                                  const std::string& data_source) {
  std::string result = "Provider=mondrian;Jdbc=" + sql_string(connection.url);
  if (!connection.driver.empty()) {
    result += ";JdbcDrivers=" + connection.driver;
  }
  if (!connection.user.empty()) {
    result += ";JdbcUser=" + sql_string(connection.user);
  }
  if (!connection.password.empty()) {
    result += ";JdbcPassword=" + sql_string(connection.password);
  }
  if (!data_source.empty()) {
    result += ";Warehouse=" + sql_string(data_source);
  }
  return result + ";UseContentChecksum=true";
}

}  // namespace importkcd
