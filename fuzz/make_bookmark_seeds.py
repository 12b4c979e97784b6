#!/usr/bin/python3
"""Writes bookmark-file seeds for fuzz_bookmarks: as browsers and Linquary write them, and hostile ones;
and places.sqlite seeds for fuzz_places: Firefox's tables, and a view and a trigger where they stand.

usage: make_bookmark_seeds.py OUT-DIR
"""
import os
import sqlite3
import sys

HEAD = b'<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=%s">\n'


def links(*hrefs, charset=b"UTF-8", title=b"t"):
    body = b"".join(b'<DT><A HREF="%s" ADD_DATE="1">%s</A>\n<DD>about %s\n' % (h, title, h) for h in hrefs)
    return HEAD % charset + b"<TITLE>Bookmarks</TITLE>\n<H1>Menu</H1>\n<DL><p>\n" + body + b"</DL><p>\n"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "seeds"
    os.makedirs(out, exist_ok=True)
    seeds = {
        "browser": HEAD % b"UTF-8" + b"<H1>Bookmarks Menu</H1>\n<DL><p>\n<DT><H3 ADD_DATE=\"1\">News</H3>\n<DL><p>\n"
        b"<DT><A HREF=\"https://news.example/\">Daily</A>\n<DD>Read<BR>every morning\n</DL><p>\n"
        b"<DT><A HREF=\"place:sort=8\">Recent</A>\n<DT><H3>Empty</H3>\n<DL><p>\n</DL><p>\n</DL><p>\n",
        "schemes": links(b"http://a.example", b"telnet://bbs.example", b"telnet:bbs", b"mailto:a@b", b"news:comp.lang.c",
                         b"ssh://h", b"file:///tmp/x", b"javascript:alert(1)", b"data:text/html,x", b"example.org:80/"),
        "linquary": HEAD % b"UTF-8" + b"<H1>N</H1>\n<DL><p>\n<DT><H3>M</H3>\n<DL><p>\n"
        b"<DT><A HREF=\"http://p.example\" LINQUARY_FOLDER_LINK=\"1\">P</A>\n"
        b"<DT><A HREF=\"http://irc.example\" LINQUARY_KIND=\"IRC\" LINQUARY_GUESSED_SCHEME=\"1\">c</A>\n"
        b"</DL><p>\n</DL><p>\n",
        "windows-1252": links(b"http://caf\xe9.example/\x81", charset=b"windows-1252", title=b"Caf\xe9 \x80\x8d"),
        "shift-jis": links(b"http://x.example/", charset=b"Shift_JIS", title=b"\x93\xfa\x96\x7b\x82\xff"),
        "euc-jp": links(b"http://x.example/", charset=b"EUC-JP", title=b"\xc6\xfc\xcb\xdc\xa4\x01"),
        "nul": links(b"http://a.example/\0b", b"http://c.example/"),
        "utf-16": b"\xff\xfe" + "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF=\"http://x\">Ü</A></DL>".encode("utf-16-le"),
        "attributes": b"<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A" + b"".join(b" a%d=1" % i for i in range(100))
        + b" HREF=\"http://x.example\">x</A></DL>",
        "unclosed": b"<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p><DT><H3>F<DL><p><DT><A HREF=\"http://a\">A<DD>d<DT><A HREF=",
    }
    for name, data in seeds.items():
        with open(os.path.join(out, "bookmarks-" + name + ".html"), "wb") as f:
            f.write(data)
    print(f"{len(seeds)} bookmark seed files in {out}")
    places = {
        "firefox": [],
        "view": ["DROP TABLE moz_keywords", "CREATE VIEW moz_keywords AS SELECT 10 AS place_id, 'k' AS keyword"],
        "trigger": ["CREATE TRIGGER t AFTER INSERT ON moz_places BEGIN SELECT 1; END"],
    }
    for name, extra in places.items():
        path = os.path.join(out, "places-" + name + ".sqlite")
        if os.path.exists(path):
            os.remove(path)
        db = sqlite3.connect(path)
        db.executescript(
            "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);"
            "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, parent INTEGER,"
            " position INTEGER, title LONGVARCHAR, guid TEXT);"
            "CREATE TABLE moz_keywords (id INTEGER PRIMARY KEY AUTOINCREMENT, keyword TEXT UNIQUE, place_id INTEGER);"
            "INSERT INTO moz_places VALUES (10, 'https://a.example/', 'A'), (11, 'javascript:x', NULL);"
            "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 'root________'), (2, 2, NULL, 1, 0, 'menu',"
            " 'menu________'), (4, 2, NULL, 1, 1, 'tags', 'tags________'), (20, 1, 10, 2, 0, 'A', 'g20'),"
            " (21, 1, 11, 2, 1, 'js', 'g21'), (30, 2, NULL, 4, 0, 'tag', 'g30'), (31, 1, 10, 30, 0, NULL, 'g31');"
            "INSERT INTO moz_keywords (keyword, place_id) VALUES ('k', 10);")
        for sql in extra:
            db.execute(sql)
        db.commit()
        db.close()
    print(f"{len(places)} places.sqlite seed files in {out}")


if __name__ == "__main__":
    main()
