#include <gtest/gtest.h>

#include <unordered_set>

#include "foundation/PercentEncoding.h"
#include "foundation/URL.h"

using namespace foundation;

TEST(URL, RejectsTextThePlatformParserRejects) {
    for (std::string_view text : {"", " ", "http://a b", "https://host/a path", "https://host:99999",
                                  "https://host:8o", "http://host/%zz", "http://host/%4", "https://exämple.com",
                                  "https://host/ü", "http://a<b", "http://host/\"q\"", "http://ho^st/",
                                  "http://host/a#b#c", "1http:x", "http://[::1/", "http://[zz::1]/"}) {
        EXPECT_FALSE(URL::fromString(text)) << text;
    }
}

TEST(URL, AcceptsAbsoluteAndRelativeForms) {
    for (std::string_view text : {"https://api.example.org/ergast/f1/2023/12/pitstops/2.json",
                                  "https://livetiming.example/static/2023/Index.json",
                                  "http://host:/", "http://[::1]:8080/x", "mailto:a@b.c", "data:image/png;base64,iVBO+/=",
                                  "g;x=1/../y", "?y", "#frag", "//other/path", "a/b%20c", "file:///tmp/c.png"}) {
        EXPECT_TRUE(URL::fromString(text)) << text;
    }
}

TEST(URL, SplitsAbsoluteURLIntoComponents) {
    auto url = *URL::fromString("https://us%65r:pa%3Ass@Example.com:8443/a/b%20c/d.tar.gz?x=1&y=%20#top");
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.user(), "user");
    EXPECT_EQ(url.password(), "pa:ss");
    EXPECT_EQ(url.host(), "Example.com");
    EXPECT_EQ(url.port(), 8443);
    EXPECT_EQ(url.path(), "/a/b c/d.tar.gz");
    EXPECT_EQ(url.percentEncodedPath(), "/a/b%20c/d.tar.gz");
    EXPECT_EQ(url.query(), "x=1&y=%20");
    EXPECT_EQ(url.fragment(), "top");
    EXPECT_EQ(url.pathComponents(), (std::vector<std::string>{"/", "a", "b c", "d.tar.gz"}));
    EXPECT_EQ(url.lastPathComponent(), "d.tar.gz");
    EXPECT_EQ(url.pathExtension(), "gz");
    EXPECT_FALSE(url.isFileURL());

    auto bare = *URL::fromString("http://[::1]");
    EXPECT_EQ(bare.host(), "::1");
    EXPECT_EQ(bare.port(), std::nullopt);
    EXPECT_EQ(bare.path(), "");
    EXPECT_TRUE(bare.pathComponents().empty());
    EXPECT_EQ(bare.lastPathComponent(), "");
    EXPECT_EQ(bare.query(), std::nullopt);
}

// RFC 3986 section 5.4, base "http://a/b/c/d;p?q".
TEST(URL, ResolvesTheReferenceResolutionExamples) {
    const auto base = *URL::fromString("http://a/b/c/d;p?q");
    const std::pair<std::string_view, std::string_view> examples[] = {
        {"g:h", "g:h"}, {"g", "http://a/b/c/g"}, {"./g", "http://a/b/c/g"}, {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"}, {"//g", "http://g"}, {"?y", "http://a/b/c/d;p?y"}, {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"}, {"g#s", "http://a/b/c/g#s"}, {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"}, {"g;x", "http://a/b/c/g;x"}, {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {".", "http://a/b/c/"}, {"./", "http://a/b/c/"}, {"..", "http://a/b/"}, {"../", "http://a/b/"},
        {"../g", "http://a/b/g"}, {"../..", "http://a/"}, {"../../", "http://a/"}, {"../../g", "http://a/g"},
        // Abnormal examples.
        {"../../../g", "http://a/g"}, {"../../../../g", "http://a/g"}, {"/./g", "http://a/g"},
        {"/../g", "http://a/g"}, {"g.", "http://a/b/c/g."}, {".g", "http://a/b/c/.g"}, {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"}, {"./../g", "http://a/b/g"}, {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"}, {"g/../h", "http://a/b/c/h"}, {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"}, {"g?y/./x", "http://a/b/c/g?y/./x"}, {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"}, {"g#s/../x", "http://a/b/c/g#s/../x"}, {"http:g", "http:g"},
    };
    for (auto [reference, expected] : examples) {
        auto url = URL::fromString(reference, base);
        ASSERT_TRUE(url) << reference;
        EXPECT_EQ(url->absoluteString(), expected) << reference;
        EXPECT_EQ(url->relativeString(), reference);
    }
}

// Found by fuzzing: without an authority, resolving or editing could leave a path that starts with
// "//", and put back together the URL read as one with a host.
TEST(URL, PathsPutBackTogetherNeverReadAsAHostOrAScheme) {
    auto resolved = URL::fromString("c", *URL::fromString("ht:.///a/b"));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->host(), std::nullopt);
    EXPECT_EQ(resolved->path(), "//a/c");
    EXPECT_EQ(resolved->absoluteString(), "ht:/.//a/c");
    auto again = URL::fromString(resolved->absoluteString());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->host(), std::nullopt);
    EXPECT_EQ(again->absoluteString(), resolved->absoluteString());

    URL edited = resolved->appendingPathComponent("evil.example", true);
    EXPECT_EQ(edited.absoluteString(), "ht:/.//a/c/evil.example/");
    ASSERT_TRUE(URL::fromString(edited.absoluteString()));
    EXPECT_EQ(URL::fromString(edited.absoluteString())->host(), std::nullopt);

    // Over a base without a scheme, a first segment with ":" stays a path.
    auto relative = URL::fromString("./a:b", *URL::fromString("x"));
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->absoluteString(), "./a:b");
    EXPECT_EQ(URL::fromString(relative->absoluteString())->scheme(), std::nullopt);
}

TEST(URL, RelativeURLEqualsOnlyTheSameTextOverTheSameBase) {
    const auto base = *URL::fromString("https://h/dir/");
    auto relative = *URL::fromString("x.png", base);
    auto absolute = *URL::fromString("https://h/dir/x.png");
    EXPECT_EQ(relative.absoluteURL(), absolute);
    EXPECT_NE(relative, absolute);
    EXPECT_EQ(relative, *URL::fromString("x.png", base));
    EXPECT_NE(relative, *URL::fromString("x.png", *URL::fromString("https://h/other/")));
    EXPECT_EQ(relative.host(), "h");

    std::unordered_set<URL> set{absolute, relative, *URL::fromString("https://h/dir/x.png")};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.contains(*URL::fromString("x.png", base)));
}

TEST(URL, FileURLEscapesItsPathAndDecodesItBack) {
    auto file = URL::fileURL("/tmp/a b;c?#%.png");
    EXPECT_EQ(file.absoluteString(), "file:///tmp/a%20b%3Bc%3F%23%25.png");
    EXPECT_TRUE(file.isFileURL());
    EXPECT_EQ(file.path(), "/tmp/a b;c?#%.png");
    EXPECT_EQ(URL::fromString(file.absoluteString())->path(), file.path());

    auto directory = URL::fileURL("/var/cache", true);
    EXPECT_EQ(directory.absoluteString(), "file:///var/cache/");
    EXPECT_TRUE(directory.hasDirectoryPath());
    EXPECT_EQ(directory.path(), "/var/cache");
    EXPECT_EQ(URL::fileURL("/").pathComponents(), (std::vector<std::string>{"/"}));
    EXPECT_EQ(URL::fileURL("/").lastPathComponent(), "/");

    auto relative = URL::fileURL("some/file.txt");
    EXPECT_TRUE(relative.path().starts_with("/"));
    EXPECT_TRUE(relative.path().ends_with("/some/file.txt"));
}

TEST(URL, EditsPathComponentsKeepingQueryAndFragment) {
    auto cache = URL::fileURL("/var/cache", true);
    auto folder = cache.appendingPathComponent("com.tolvane.Pictura.ImageCache.default", true);
    EXPECT_EQ(folder.absoluteString(), "file:///var/cache/com.tolvane.Pictura.ImageCache.default/");
    auto file = folder.appendingPathComponent("a b#1").appendingPathExtension("png");
    EXPECT_EQ(file.absoluteString(), "file:///var/cache/com.tolvane.Pictura.ImageCache.default/a%20b%231.png");
    EXPECT_EQ(file.lastPathComponent(), "a b#1.png");
    EXPECT_EQ(file.deletingLastPathComponent(), folder);

    auto web = *URL::fromString("https://h/a/b/?q=1#f");
    EXPECT_EQ(web.appendingPathComponent("c").absoluteString(), "https://h/a/b/c?q=1#f");
    EXPECT_EQ(web.deletingLastPathComponent().absoluteString(), "https://h/a/?q=1#f");
    EXPECT_EQ(web.appendingPathExtension("d").absoluteString(), "https://h/a/b.d/?q=1#f");
    EXPECT_EQ(URL::fromString("https://h")->appendingPathComponent("x").absoluteString(), "https://h/x");
    EXPECT_EQ(URL::fromString("https://h/")->deletingLastPathComponent().absoluteString(), "https://h/");
}

TEST(URL, PathExtensionNeedsANameBeforeTheDot) {
    EXPECT_EQ(URL::fileURL("/a/.hidden").pathExtension(), "");
    EXPECT_EQ(URL::fileURL("/a/photo.").pathExtension(), "");
    EXPECT_EQ(URL::fileURL("/a/photo").pathExtension(), "");
    EXPECT_EQ(URL::fileURL("/a.b/photo").pathExtension(), "");
    EXPECT_EQ(URL::fileURL("/a/photo.JPG").pathExtension(), "JPG");
}

TEST(PercentEncoding, EncodesByAllowedSetAndDecodesStrictly) {
    EXPECT_EQ(addingPercentEncoding("a b/c?d=é", CharacterSet::urlQueryAllowed()), "a%20b/c?d=%C3%A9");
    EXPECT_EQ(addingPercentEncoding("a b/c?d;", CharacterSet::urlPathAllowed()), "a%20b/c%3Fd%3B");
    EXPECT_EQ(addingPercentEncoding("Côte d’Ivoire", CharacterSet::alphanumerics()),
              "Côte%20d%E2%80%99Ivoire");
    EXPECT_EQ(addingPercentEncoding("\xFF", CharacterSet::alphanumerics()), "%FF");
    EXPECT_EQ(removingPercentEncoding("a%20b%C3%A9"), "a bé");
    EXPECT_EQ(removingPercentEncoding("100%"), std::nullopt);
    EXPECT_EQ(removingPercentEncoding("%zz"), std::nullopt);
    EXPECT_EQ(removingPercentEncoding("%FF"), std::nullopt);  // not UTF-8
}
