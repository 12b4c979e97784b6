#!/usr/bin/python3
"""Writes bookmark-file seeds for fuzz_bookmarks: as browsers and Linquary write them, and hostile ones.

usage: make_bookmark_seeds.py OUT-DIR
"""
import os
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


if __name__ == "__main__":
    main()
