#include <gtest/gtest.h>

#include "platform/foundation/URLHost.h"

namespace {

struct Row {
  const char* text;
  std::optional<std::string> host;
};

TEST(URLHost, IsThePartBetweenSchemeAndPath) {
  const Row rows[] = {
      {"http://www.example.com", "www.example.com"},
      {"https://www.example.com/a/b?c=d#e", "www.example.com"},
      {"http://example.com?q", "example.com"},
      {"http://example.com#f", "example.com"},
      {"http://example.com:8080/", "example.com"},
      {"http://user:secret@example.com:80/", "example.com"},
      {"http://a@b@example.com/", "example.com"},
      {"http://[2001:db8::1]:80/", "2001:db8::1"},
      {"http://[::1]", "::1"},
      {"http://EXAMPLE.com", "EXAMPLE.com"},
      {"svn+ssh://example.com/http", "example.com"},
      {"http://a.com/http://b.com", "a.com"},
      {"//http.example/x", "http.example"},
  };
  for (const auto& [text, host] : rows) {
    EXPECT_EQ(platform::urlHost(text), host) << text;
  }
}

TEST(URLHost, IsAbsentWhereThereIsNone) {
  const Row rows[] = {
      {"", {}},
      {"http", {}},
      {"http.example.com", {}},
      {"http:example.com", {}},
      {"http:/example.com", {}},
      {"://example.com", {}},
      {"1http://example.com", {}},
      {"a b://example.com", {}},
      {"http//example.com", {}},
      {"http://", {}},
      {"http:///path", {}},
      {"http://:80/", {}},
      {"http://user@/", {}},
      {"http://a b.com/", {}},
      {"http://a\x01/", {}},
      {"http://caf\xC3\xA9.com/", {}},
      {"http://[::1", {}},
      {"http://[::1]x/", {}},
      {"http://[]/", {}},
      {"http://a]/", {}},
  };
  for (const auto& [text, host] : rows) {
    EXPECT_EQ(platform::urlHost(text), host) << text;
  }
}

}  // namespace
