package com.trelvik.pomaxe.test;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.atomic.AtomicInteger;

/** The network provider against a small HTTP server on 127.0.0.1. */
public final class NetTest {
    private static final String CAFE = "caf\u00c3\u00a9";  // UTF-8 bytes of "café" as Latin-1
    /** Requests the self-redirecting path has answered. */
    private static final AtomicInteger loopRequests = new AtomicInteger();

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine_test_hooks");
        try (ServerSocket server = new ServerSocket(0, 16, InetAddress.getByName("127.0.0.1"))) {
            Thread serving = new Thread(() -> serve(server, 64));
            serving.setDaemon(true);
            serving.start();
            String base = "http://127.0.0.1:" + server.getLocalPort();
            run(base);
        }
        Check.done("NetTest");
    }

    private static void run(String base) throws Exception {
        Check.equal("property Content-Type=text/html\n"
                + "property X-Name=" + CAFE + "\n"
                + "length 10\n"
                + "properties\n"
                + "bytes 0 0123456789\n"
                + "bytes 10 final \n",
                get(base + "/page", 5), "GET with headers and Content-Length");

        // Lengths that are not positive numbers, and other spellings.
        Check.equal("property content-length=3\nproperty X-Pad=a  b\nproperties\n"
                + "bytes 0 abc\nbytes 3 final \n",
                get(base + "/lowercase", 5), "lower-case content-length is a property");
        Check.equal("properties\nbytes 0 final \n", get(base + "/zero", 5), "Content-Length: 0");

        // The client keeps the redirect's properties and gets the final body.
        Check.equal("property Location=/page\nproperty Content-Type=text/plain\nproperties\n"
                + "bytes 0 0123456789\nbytes 10 final \n",
                get(base + "/redirect", 5), "redirect followed");

        // An error status is a failed stream, never a body.
        Check.equal("property Content-Type=text/plain\nlength 8\nproperties\n"
                + "error E_STREAM_ERROR: CURL returned 22 (16)\n",
                get(base + "/missing", 5), "404 fails after its headers");

        String stalled = get(base + "/stall", 1);
        Check.isTrue(stalled.endsWith("error E_STREAM_ERROR: CURL returned 28 (1C)\n"),
                "stalled server times out: " + stalled);

        Check.isTrue(get("http://127.0.0.1:1/", 5).endsWith("error E_STREAM_ERROR: CURL returned 7 (7)\n"),
                "connection refused");

        // Only the web: a redirect loop ends at the limit (20 redirects, 21
        // requests), and other schemes are refused, directly or by redirect.
        String loop = get(base + "/loop", 5);
        Check.isTrue(loop.endsWith("error E_STREAM_ERROR: CURL returned 47 (2F)\n"),
                "redirect loop stopped: " + loop);
        Check.equal(21, loopRequests.get(), "requests of the redirect loop");
        for (String url : new String[] {"file:///etc/passwd", "dict://127.0.0.1:1/x",
                "ftp://127.0.0.1:1/", base + "/to-file"}) {
            Check.isTrue(get(url, 5).endsWith("error E_STREAM_ERROR: CURL returned 1 (1)\n"),
                    "refused scheme " + url);
        }

        checkTraceProgressAndPause(base);

        // A client that releases the stream from inside bytesReady hears
        // nothing more; the stream goes when the transfer has unwound.
        Check.equal("length 10\nproperties\nrelease\nbytes 0 0123456789\n",
                new String(Hooks.netTranscript("GET", base + "/page-only", 5, null, null, true, 0),
                        StandardCharsets.ISO_8859_1), "release inside bytesReady");

        // POST sends the body stream's bytes with its content type; other
        // method spellings are a GET; a body without a type is not sent.
        Check.isTrue(transcript("POST", base + "/echo", "application/x-test", "hello")
                .contains("bytes 0 POST application/x-test hello\n"), "POST with a body");
        // A redirect that keeps the method sends the body again.
        String redirected = transcript("POST", base + "/post-redirect", "application/x-test", "hello");
        Check.isTrue(redirected.contains("bytes 0 POST application/x-test hello\n"),
                "POST body rewound: " + redirected);
        Check.isTrue(transcript("post", base + "/echo", "application/x-test", "hello")
                .contains("bytes 0 GET - \n"), "lower-case post is a GET");
        Check.isTrue(transcript("POST", base + "/echo", null, "hello")
                .contains("bytes 0 POST application/x-www-form-urlencoded \n"),
                "POST without a body type sends an empty body");
    }

    /** Trace output, the progress listener, and asking for the body while headers come. */
    private static void checkTraceProgressAndPause(String base) {
        String traced = options("POST", base + "/echo", "application/x-test", "hel\u0001lo", 1);
        int marker = traced.indexOf("trace\n");
        Check.isTrue(marker > 0, "trace follows the transcript");
        String trace = traced.substring(marker + 6);
        String[] lines = trace.split("\n");
        Check.isTrue(lines[0].matches("Created stream [0-9a-f]{8,}, POST " + java.util.regex.Pattern.quote(base + "/echo")),
                "creation line: " + lines[0]);
        String id = lines[0].substring("Created stream ".length(), lines[0].indexOf(','));
        Check.isTrue(trace.contains("Stream " + id + " out offset=0\nhel.lo\n"), "body sent: " + trace);
        // A password in the URL never reaches the trace.
        String withUser = options("GET", base.replace("http://", "http://reader:s3cret@") + "/page", null, null, 1);
        Check.isTrue(!withUser.contains("s3cret") && withUser.contains("http://reader@127.0.0.1"),
                "password left out: " + withUser);
        Check.isTrue(withUser.matches("(?s).*\nStream [0-9a-f]+ header: Content-Type: text/html\n.*"),
                "header traced: " + withUser);
        // Blocks after the first are traced as received, with the offset;
        // at most 4096 bytes of each are shown.
        String big = options("GET", base + "/big", null, null, 1 | 4);
        Check.isTrue(big.matches("(?s).*Stream [0-9a-f]+ in offset=\\d+\n.*"), "received bytes traced");
        Check.isTrue(big.contains("bytes]..."), "long block cut");

        String refused = options("GET", base + "/page", null, null, 2);
        Check.isTrue(refused.endsWith("error E_STREAM_ERROR: CURL returned 42 (2A)\nprogress calls 1\n"),
                "listener stops the transfer: " + refused);

        // requestBytes while the headers are reported resumes sending; the
        // body streams from offset 0 to the end, for a GET and a POST.
        Check.equal("property Content-Type=text/html\nproperty X-Name=" + CAFE + "\nlength 10\n"
                + "properties\nbytes 0 0123456789\nbytes 10 final \n",
                options("GET", base + "/page", null, null, 4), "bytes asked early");
        Check.isTrue(options("POST", base + "/echo", "application/x-test", "hello", 4)
                .endsWith("properties\nbytes 0 POST application/x-test hello\nbytes 29 final \n"),
                "POST with bytes asked early");
    }

    private static String options(String method, String url, String type, String body, int options) {
        return new String(Hooks.netTranscript(method, url, 5, type,
                body == null ? null : body.getBytes(StandardCharsets.ISO_8859_1), false, options),
                StandardCharsets.ISO_8859_1);
    }

    private static String get(String url, int timeoutSeconds) {
        return new String(Hooks.netTranscript("GET", url, timeoutSeconds, null, null, false, 0),
                StandardCharsets.ISO_8859_1);
    }

    private static String transcript(String method, String url, String type, String body) {
        return new String(Hooks.netTranscript(method, url, 5, type,
                body.getBytes(StandardCharsets.ISO_8859_1), false, 0), StandardCharsets.ISO_8859_1);
    }

    /** Answers at most `count` connections, one at a time, then stops. */
    private static void serve(ServerSocket server, int count) {
        for (int i = 0; i < count; i++) {
            try (Socket socket = server.accept()) {
                socket.setSoTimeout(10000);
                answer(socket.getInputStream(), socket.getOutputStream());
            } catch (IOException e) {
                return;
            }
        }
    }

    private static void answer(InputStream in, OutputStream out) throws IOException {
        String head = readHead(in);
        String[] requestLine = head.substring(0, head.indexOf('\r')).split(" ");
        String method = requestLine[0];
        String path = requestLine[1];
        String type = header(head, "Content-Type");
        String lengthText = header(head, "Content-Length");
        byte[] body = in.readNBytes(lengthText == null ? 0 : Integer.parseInt(lengthText.trim()));
        String response;
        switch (path) {
            case "/page":
                response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nX-Name: " + CAFE
                        + " \r\nContent-Length: 10\r\n\r\n0123456789";
                break;
            case "/page-only":
                response = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789";
                break;
            case "/lowercase":
                response = "HTTP/1.1 200 OK\r\ncontent-length: 3\r\nX-Pad:   a  b \t\r\n\r\nabc";
                break;
            case "/zero":
                response = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
                break;
            case "/redirect":
                response = "HTTP/1.1 302 Found\r\nLocation: /page\r\nContent-Type: text/plain\r\n"
                        + "Content-Length: 0\r\n\r\n";
                break;
            case "/missing":
                response = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n"
                        + "Content-Length: 8\r\n\r\nnot here";
                break;
            case "/post-redirect":
                // The server closes every connection; saying so keeps the
                // client from sending the redirected POST on the closed one
                // (whether it has noticed the close yet depends on timing).
                response = "HTTP/1.1 307 Temporary Redirect\r\nLocation: /echo\r\n"
                        + "Connection: close\r\nContent-Length: 0\r\n\r\n";
                break;
            case "/big": {
                String text = "x".repeat(100000);
                response = "HTTP/1.1 200 OK\r\nContent-Length: " + text.length() + "\r\n\r\n" + text;
                break;
            }
            case "/loop":
                loopRequests.incrementAndGet();
                response = "HTTP/1.1 302 Found\r\nLocation: /loop\r\nConnection: close\r\n"
                        + "Content-Length: 0\r\n\r\n";
                break;
            case "/to-file":
                response = "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\n"
                        + "Content-Length: 0\r\n\r\n";
                break;
            case "/stall":
                // Says nothing until the client gives up (bounded by the socket timeout).
                in.read();
                return;
            case "/echo": {
                String text = method + " " + (type == null ? "-" : type) + " "
                        + new String(body, StandardCharsets.ISO_8859_1);
                response = "HTTP/1.1 200 OK\r\nContent-Length: " + text.length() + "\r\n\r\n" + text;
                break;
            }
            default:
                response = "HTTP/1.1 500 Unknown\r\nContent-Length: 0\r\n\r\n";
        }
        out.write(response.getBytes(StandardCharsets.ISO_8859_1));
        out.flush();
    }

    private static String readHead(InputStream in) throws IOException {
        ByteArrayOutputStream head = new ByteArrayOutputStream();
        while (true) {
            int b = in.read();
            if (b < 0) break;
            head.write(b);
            String text = head.toString(StandardCharsets.ISO_8859_1);
            if (text.endsWith("\r\n\r\n")) return text;
        }
        return head.toString(StandardCharsets.ISO_8859_1);
    }

    private static String header(String head, String name) {
        for (String line : head.split("\r\n")) {
            int colon = line.indexOf(':');
            if (colon > 0 && line.substring(0, colon).equalsIgnoreCase(name)) {
                return line.substring(colon + 1).trim();
            }
        }
        return null;
    }
}
