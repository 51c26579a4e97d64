package com.trelvik.pomaxe.test;

import java.io.File;
import java.io.InputStream;
import java.net.URLDecoder;
import java.nio.charset.StandardCharsets;
import java.util.HashMap;
import java.util.HashSet;
import java.util.Map;
import java.util.Set;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.zip.ZipFile;
import javax.xml.parsers.DocumentBuilder;
import javax.xml.parsers.DocumentBuilderFactory;
import org.w3c.dom.Document;
import org.w3c.dom.Element;
import org.w3c.dom.Node;
import org.w3c.dom.NodeList;

/**
 * The text a reader reads in an EPUB book, read here with the JDK's XML
 * parser from the chapters of its spine, in reading order, and a walk
 * through it: pieces of text the engine answers, one after the other, must
 * each be the book's text where the one before ended, without a gap or a
 * repeat.
 *
 * In the book's text a run of white space is one blank, and a run that
 * holds the edge of a block (a paragraph, a heading, a chapter) is one line
 * break. A piece may leave out a line break (the engine reads none where
 * two blocks meet at a piece's edge) and the blank at its own start (the
 * one the piece before ended at), never a blank inside a line.
 */
final class BookChapters {
    /**
     * Elements whose text a reader does not read (nor that of an element
     * marked hidden, or one the book's style sheets hide by its id or class).
     */
    private static final Set<String> UNREAD = Set.of("head", "script", "style", "rt", "rp");
    /** Elements read inline: any other element's edges are block edges. */
    private static final Set<String> INLINE = Set.of("a", "abbr", "b", "bdi", "bdo", "cite", "code", "dfn", "em",
            "i", "kbd", "mark", "q", "ruby", "s", "samp", "small", "span", "strong", "sub", "sup", "time", "u", "var",
            "img", "wbr");

    /** A style rule of one id or class selector that hides what it selects. */
    private static final Pattern HIDING_RULE = Pattern.compile("([#.][\\w-]+)\\s*\\{[^}]*display\\s*:\\s*none");

    /** The book's text, its white space folded as above. */
    final String text;
    /** Where the walk is in `text`. */
    private int at = 0;

    private BookChapters(String text) { this.text = text; }

    /** The text of the chapters of the book's spine, in order. */
    static BookChapters of(File epub) throws Exception {
        DocumentBuilderFactory factory = DocumentBuilderFactory.newInstance();
        factory.setNamespaceAware(true);
        factory.setFeature("http://apache.org/xml/features/nonvalidating/load-external-dtd", false);
        DocumentBuilder parser = factory.newDocumentBuilder();
        StringBuilder out = new StringBuilder();
        try (ZipFile zip = new ZipFile(epub)) {
            Element rootfile = (Element) parse(parser, zip, "META-INF/container.xml")
                    .getElementsByTagNameNS("*", "rootfile").item(0);
            String opf = rootfile.getAttribute("full-path");
            String folder = opf.contains("/") ? opf.substring(0, opf.lastIndexOf('/') + 1) : "";
            Document pack = parse(parser, zip, opf);
            Map<String, String> hrefs = new HashMap<>();
            Set<String> hidden = new HashSet<>();
            NodeList items = pack.getElementsByTagNameNS("*", "item");
            for (int i = 0; i < items.getLength(); i++) {
                Element item = (Element) items.item(i);
                hrefs.put(item.getAttribute("id"), item.getAttribute("href"));
                if (!item.getAttribute("media-type").equals("text/css")) continue;
                String name = URLDecoder.decode(folder + item.getAttribute("href"), StandardCharsets.UTF_8);
                try (InputStream in = zip.getInputStream(zip.getEntry(name))) {
                    Matcher rule = HIDING_RULE.matcher(new String(in.readAllBytes(), StandardCharsets.UTF_8));
                    while (rule.find()) hidden.add(rule.group(1));
                }
            }
            NodeList spine = pack.getElementsByTagNameNS("*", "itemref");
            for (int i = 0; i < spine.getLength(); i++) {
                String href = hrefs.get(((Element) spine.item(i)).getAttribute("idref"));
                if (href == null) continue;
                String name = URLDecoder.decode(folder + href, StandardCharsets.UTF_8);
                Document chapter = parse(parser, zip, name);
                // An XHTML chapter's body, or a DTBook's book.
                Node body = chapter.getElementsByTagNameNS("*", "body").item(0);
                if (body == null) body = chapter.getElementsByTagNameNS("*", "book").item(0);
                out.append('\n');
                if (body != null) read(body, hidden, out);
                out.append('\n');
            }
        }
        return new BookChapters(fold(out));
    }

    private static Document parse(DocumentBuilder parser, ZipFile zip, String name) throws Exception {
        try (InputStream in = zip.getInputStream(zip.getEntry(name))) {
            return parser.parse(in);
        }
    }

    /**
     * The text under `node`, a line break at each block's edges, but for
     * the elements of the ids ("#id") and classes (".c") `hidden`.
     */
    private static void read(Node node, Set<String> hidden, StringBuilder out) {
        if (node.getNodeType() == Node.TEXT_NODE || node.getNodeType() == Node.CDATA_SECTION_NODE) {
            out.append(node.getNodeValue());
            return;
        }
        if (node.getNodeType() != Node.ELEMENT_NODE) return;
        String name = node.getLocalName();
        Element element = (Element) node;
        if (UNREAD.contains(name) || element.hasAttribute("hidden")) return;
        if (hidden.contains("#" + element.getAttribute("id"))) return;
        for (String c : element.getAttribute("class").split("\\s+")) {
            if (hidden.contains("." + c)) return;
        }
        boolean block = !INLINE.contains(name);
        if (block) out.append('\n');
        for (Node child = node.getFirstChild(); child != null; child = child.getNextSibling()) read(child, hidden, out);
        if (block) out.append('\n');
    }

    private static boolean blank(char c) { return Character.isWhitespace(c) || c == '\u00A0'; }

    /** Each run of white space as one blank, or one line break when it holds one; soft hyphens left out. */
    private static String fold(CharSequence text) {
        StringBuilder out = new StringBuilder(text.length());
        int i = 0;
        while (i < text.length()) {
            char c = text.charAt(i);
            if (c == '\u00AD') {
                i++;
            } else if (blank(c)) {
                boolean lineBreak = false;
                for (; i < text.length() && (blank(text.charAt(i)) || text.charAt(i) == '\u00AD'); i++) {
                    lineBreak |= text.charAt(i) == '\n';
                }
                out.append(lineBreak ? '\n' : ' ');
            } else {
                out.append(c);
                i++;
            }
        }
        return out.toString();
    }

    /**
     * Reads `piece` (text the engine answered) from where the walk is; the
     * program fails where the piece and the book part, with the text around.
     */
    void read(String piece, String what) {
        String p = fold(piece == null ? "" : piece);
        int i = at;
        int j = 0;
        while (j < p.length()) {
            char c = p.charAt(j);
            char b = i < text.length() ? text.charAt(i) : 0;
            if (blank(c) && blank(b)) {
                i++;
                j++;
            } else if (blank(c) && j == 0) {
                j++;
            } else if (b == '\n' || (b == ' ' && j == 0)) {
                i++;
            } else if (c == b) {
                i++;
                j++;
            } else {
                Check.fail(what + ": the text parts from the book's at " + i + " of " + text.length() + ": <"
                        + p.substring(Math.max(0, j - 40), Math.min(p.length(), j + 40)) + "> against <"
                        + text.substring(Math.max(0, i - 40), Math.min(text.length(), i + 40)) + ">");
            }
        }
        at = i;
    }

    /** Expects the walk to have read the whole book (but for white space). */
    void expectEnd(String what) {
        String rest = text.substring(at).trim();
        Check.isTrue(rest.isEmpty(), what + ": the book's text not read from " + at + ": <"
                + rest.substring(0, Math.min(80, rest.length())) + ">");
    }
}
