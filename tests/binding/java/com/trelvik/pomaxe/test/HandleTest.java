package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.Location;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.NativeTOCItem;
import com.trelvik.pomaxe.POMAXEException;
import java.io.File;
import java.lang.reflect.Field;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Consumer;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import javax.xml.parsers.DocumentBuilderFactory;
import org.w3c.dom.Element;
import org.w3c.dom.Node;
import org.w3c.dom.NodeList;

/**
 * What Java hands back to the natives, forged, stale, foreign or after
 * close: table-of-contents items (the id in their _ptr), locations and the
 * selection. Each answers or raises a POMAXEException with a message, never
 * crashes (the program runs under the sanitizers). First the contents of
 * two books, as a reader sees them, against their own navigation. Arguments:
 * the tests' data folder and a folder for generated files.
 */
public final class HandleTest {
    static final String UNKNOWN =
            "TOC item is not an item of the loaded document (released, copied, forged or of a closed document)";

    static Field pointer() throws ReflectiveOperationException {
        Field field = NativeTOCItem.class.getDeclaredField("_ptr");
        field.setAccessible(true);
        return field;
    }

    static long idOf(NativeTOCItem item) {
        try {
            return pointer().getLong(item);
        } catch (ReflectiveOperationException e) {
            throw new IllegalStateException(e);
        }
    }

    /** A Java-made item holding `id` in its _ptr. */
    static NativeTOCItem forged(long id) {
        NativeTOCItem item = new NativeTOCItem("forged", 0);
        try {
            pointer().setLong(item, id);
        } catch (ReflectiveOperationException e) {
            throw new IllegalStateException(e);
        }
        return item;
    }

    /** A TOC case: what happens to the loaded book's root after `then`, and what the child count raises. */
    record TocCase(String name, Consumer<NativeKelvaneEngine> then, int code, String message) {}

    static void checkTocItems(NativeKelvaneEngine engine, String book, String otherBook) {
        // Ids held by items that are gone, made up, or copied into Java-made objects.
        engine.native_loadDocument(book);
        NativeTOCItem root = engine.native_getTOCRoot();
        long rootId = idOf(root);
        NativeTOCItem child = root.native_getTOCItemChild(0);
        long childId = idOf(child);
        child.native_releaseTOCItem();
        for (long id : new long[] {childId, childId + 1000, 0x41414141L, -1, Long.MIN_VALUE, Long.MAX_VALUE}) {
            NativeTOCItem item = forged(id);
            Check.raises(2, UNKNOWN, item::native_getTOCItemChildCount, "forged id " + id + ": count");
            Check.raises(2, UNKNOWN, () -> item.native_getTOCItemChild(0), "forged id " + id + ": child");
            item.native_releaseTOCItem();
        }
        // A copy of a live id is the same item; once either releases it, both are refused.
        NativeTOCItem copy = forged(rootId);
        Check.equal(3, copy.native_getTOCItemChildCount(), "copied id reads the item");
        copy.native_releaseTOCItem();
        Check.raises(2, UNKNOWN, root::native_getTOCItemChildCount, "item released through its copy");
        root.native_releaseTOCItem();
        Check.raises(2, DocumentTest.RELEASED, root::native_getTOCItemChildCount, "released item");
        for (int index : new int[] {-1, 3, Integer.MIN_VALUE, Integer.MAX_VALUE}) {
            NativeTOCItem live = engine.native_getTOCRoot();
            Check.raises(2, "TOC item has no child " + index + " (children: 3)",
                    () -> live.native_getTOCItemChild(index), "child " + index);
            live.native_releaseTOCItem();
        }

        List<TocCase> cases = List.of(
            new TocCase("document closed", NativeKelvaneEngine::native_closeDocument, 2, "Document not loaded"),
            new TocCase("another book loaded", e -> e.native_loadDocument(otherBook), 2, UNKNOWN),
            new TocCase("the same book loaded again", e -> e.native_loadDocument(book), 2, UNKNOWN),
            new TocCase("engine closed", NativeKelvaneEngine::native_closeEngine, 1,
                    "Kelvane engine not initialized"));
        for (TocCase c : cases) {
            engine.native_initEngine("HandleTest", "1.0");
            engine.native_enableEpubFormat();
            engine.native_loadDocument(book);
            NativeTOCItem item = engine.native_getTOCRoot();
            c.then().accept(engine);
            Check.raises(c.code(), c.message(), item::native_getTOCItemChildCount, c.name() + ": count");
            Check.raises(c.code(), c.message(), () -> item.native_getTOCItemChild(0), c.name() + ": child");
            item.native_releaseTOCItem();
            item.native_releaseTOCItem();
        }
        engine.native_initEngine("HandleTest", "1.0");
        engine.native_enableEpubFormat();
    }

    /** Runs the call: it answers, or raises a POMAXEException with a message; anything else fails. */
    static void answersOrRaises(Runnable call, String what) {
        try {
            call.run();
            Check.isTrue(true, what);
        } catch (POMAXEException e) {
            Check.isTrue(e.getMessage() != null && !e.getMessage().isEmpty(), what + ": a message, code "
                    + e.getCode());
        }
    }

    /** The natives that take a location or act on the selection, with `location`. */
    static void callWithLocation(NativeKelvaneEngine engine, Location location, String what) {
        answersOrRaises(() -> engine.native_findText(location, location, 0, "a"), what + ": findText");
        answersOrRaises(() -> engine.native_getSearchTextBoxes(location, "a"), what + ": search boxes");
        answersOrRaises(() -> engine.native_addHighlight(1, location, location), what + ": highlight");
        answersOrRaises(() -> engine.native_getLinkAtPoint(location, 10, 10, 1.0),
                what + ": link at point");
        answersOrRaises(() -> engine.native_getLocationAtPoint(location, 10, 10), what + ": location at point");
    }

    static void callSelection(NativeKelvaneEngine engine, String what) {
        answersOrRaises(() -> engine.native_moveSelectionRightEndTo(50, 50), what + ": move right end");
        answersOrRaises(() -> engine.native_moveSelectionLeftEndTo(-5, 1 << 30), what + ": move left end");
        answersOrRaises(engine::native_getLastSelection, what + ": last selection");
        answersOrRaises(engine::native_getInvalidRect, what + ": invalid rect");
        answersOrRaises(engine::native_clearSelection, what + ": clear");
    }

    /** Locations made up in Java, one from another document, and locations and the selection after close. */
    static void checkLocationsAndSelection(NativeKelvaneEngine engine, String book, String pdf) {
        engine.native_loadDocument(book);
        engine.native_setupLayout(300, 400, 300, 400, 96, "", 12, 0xFFFFFFFF, 0, 0, 0, 0, false);
        Location bookLocation = engine.native_getLocationAtPoint(new Location(0, null), 20, 20);
        engine.native_loadDocument(pdf);
        engine.native_setupLayout(100, 100, 100, 100, 72, false);
        Location[] forged = {
            null, new Location(Double.NaN, null), new Location(-1, null), new Location(1e300, null),
            new Location(Double.NEGATIVE_INFINITY, "#junk"), new Location(0, "\u0000"),
            new Location(0, "x".repeat(100000)), bookLocation,
        };
        for (Location location : forged) {
            String what = location == null ? "null location"
                    : "location " + location.asDouble() + " " + String.valueOf(location.getBookmark()).length();
            callWithLocation(engine, location, what);
        }
        answersOrRaises(() -> engine.native_selectWordAtPoint(0, 50, 50), "select a word");
        callSelection(engine, "selection of the PDF");
        Location pdfLocation = engine.native_getLocationAtPoint(new Location(0, null), 30, 30);
        engine.native_loadDocument(book);
        callSelection(engine, "selection of a document that went");
        callWithLocation(engine, pdfLocation, "location of the PDF in the book without a layout");
        engine.native_closeDocument();
        Check.raises(2, "Document not loaded", () -> engine.native_getLocationAtPoint(pdfLocation, 1, 1),
                "location after close");
        Check.raises(2, "Document not loaded", engine::native_getLastSelection, "selection after close");
        callWithLocation(engine, pdfLocation, "after close");
        callSelection(engine, "after close");
    }

    /**
     * The contents as a reader sees them: each item's depth and title, in
     * order, through the natives, against the book's own NCX, or its
     * navigation document's toc nav when it has none, read here with the
     * JDK's XML parser.
     */
    static void checkContents(NativeKelvaneEngine engine, File epub) throws Exception {
        engine.native_loadDocument(ReflowTest.fileUrl(epub));
        List<String> shown = new ArrayList<>();
        NativeTOCItem root = engine.native_getTOCRoot();
        Check.isTrue(root != null, epub.getName() + ": contents");
        listItems(root, 0, shown);
        root.native_releaseTOCItem();
        List<String> nav = bookContents(epub, true);
        List<String> ncx = bookContents(epub, false);
        Check.isTrue(!nav.isEmpty() || !ncx.isEmpty(), epub.getName() + ": the book lists its contents");
        // The NCX, where the book has one, else the nav.
        Check.equal(ncx.isEmpty() ? nav : ncx, shown, epub.getName() + ": the contents are the book's");
    }

    private static void listItems(NativeTOCItem item, int depth, List<String> out) {
        for (int i = 0; i < item.native_getTOCItemChildCount(); i++) {
            NativeTOCItem child = item.native_getTOCItemChild(i);
            out.add(depth + " " + squeeze(child.title));
            listItems(child, depth + 1, out);
            child.native_releaseTOCItem();
        }
    }

    private static String squeeze(String text) {
        return text == null ? "" : text.replaceAll("\\s+", " ").trim();
    }

    /** The entries of the book's toc nav (li: its a or span), or of its NCX (navPoint), depth first. */
    static List<String> bookContents(File epub, boolean nav) throws Exception {
        DocumentBuilderFactory factory = DocumentBuilderFactory.newInstance();
        factory.setNamespaceAware(true);
        // A document type named by address is not fetched.
        factory.setFeature("http://apache.org/xml/features/nonvalidating/load-external-dtd", false);
        List<String> out = new ArrayList<>();
        try (ZipFile zip = new ZipFile(epub)) {
            for (ZipEntry entry : java.util.Collections.list(zip.entries())) {
                String name = entry.getName();
                if (!name.endsWith(".xhtml") && !name.endsWith(".ncx")) continue;
                org.w3c.dom.Document document = factory.newDocumentBuilder().parse(zip.getInputStream(entry));
                NodeList navs = document.getElementsByTagNameNS("*", "nav");
                for (int i = 0; nav && i < navs.getLength(); i++) {
                    Element element = (Element) navs.item(i);
                    if (!"toc".equals(element.getAttributeNS("http://www.idpf.org/2007/ops", "type"))) continue;
                    Element list = firstChild(element, "ol");
                    if (list != null) navItems(list, 0, out);
                    return out;
                }
                NodeList maps = document.getElementsByTagNameNS("*", "navMap");
                if (!nav && maps.getLength() > 0) {
                    ncxPoints((Element) maps.item(0), 0, out);
                    return out;
                }
            }
        }
        return out;
    }

    private static Element firstChild(Element parent, String name) {
        for (Node n = parent.getFirstChild(); n != null; n = n.getNextSibling()) {
            if (n instanceof Element && ((Element) n).getLocalName().equals(name)) return (Element) n;
        }
        return null;
    }

    private static void navItems(Element list, int depth, List<String> out) {
        for (Node n = list.getFirstChild(); n != null; n = n.getNextSibling()) {
            if (!(n instanceof Element) || !((Element) n).getLocalName().equals("li")) continue;
            Element label = firstChild((Element) n, "a");
            if (label == null) label = firstChild((Element) n, "span");
            out.add(depth + " " + squeeze(label == null ? "" : label.getTextContent()));
            Element nested = firstChild((Element) n, "ol");
            if (nested != null) navItems(nested, depth + 1, out);
        }
    }

    private static void ncxPoints(Element parent, int depth, List<String> out) {
        for (Node n = parent.getFirstChild(); n != null; n = n.getNextSibling()) {
            if (!(n instanceof Element) || !((Element) n).getLocalName().equals("navPoint")) continue;
            Element label = firstChild((Element) n, "navLabel");
            Element text = label == null ? null : firstChild(label, "text");
            out.add(depth + " " + squeeze(text == null ? "" : text.getTextContent()));
            ncxPoints((Element) n, depth + 1, out);
        }
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        File data = new File(args[0]);
        File folder = new File(args[1]);
        folder.mkdirs();
        String book = ReflowTest.fileUrl(new File(data, "epub/minimal.epub"));
        String pdf = HostileDocumentTest.save(folder, "square.pdf", HostileDocumentTest.pdf(
                "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>",
                HostileDocumentTest.CONTENT));
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("HandleTest", "1.0");
        engine.native_enableEpubFormat();
        checkContents(engine, new File(data, "epub/minimal.epub"));
        checkContents(engine, new File(data, "epub/nav-only.epub"));
        checkTocItems(engine, book, pdf);
        checkLocationsAndSelection(engine, book, pdf);
        engine.native_closeEngine();
        Check.done("HandleTest");
    }
}
