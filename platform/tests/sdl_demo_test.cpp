// The demo program on the SDL2 backend, in real windows on an X server,
// driven with xdotool: the menu by mouse and keyboard, an entry dialog with
// typing, and the exit; at scales above 1, text drawn at the screen's
// density and clicks landing on what is under them. Starts its own Xvfb
// when no display is set; skips only when there is neither a display nor
// Xvfb.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool OnPath(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

pid_t Spawn(const std::vector<std::string>& argv, int* stdoutFd, const std::string& display,
            int scale = 1) {
    int fds[2] = {-1, -1};
    if (stdoutFd && pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        if (stdoutFd) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
        }
        int null = open("/dev/null", O_WRONLY);
        if (!stdoutFd) dup2(null, 1);
        dup2(null, 2);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        setenv("VORLEX_SCALE", std::to_string(scale).c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (stdoutFd) {
        close(fds[1]);
        *stdoutFd = fds[0];
    }
    return pid;
}

class Xvfb {
  public:
    // Uses the display that is set, or starts Xvfb on a free one.
    bool Start(std::string* why) {
        const char* d = std::getenv("DISPLAY");
        if (d && *d) {
            displayName = d;
            return true;
        }
        if (!OnPath("Xvfb")) {
            *why = "no DISPLAY and no Xvfb";
            return false;
        }
        for (int n = 90 + getpid() % 50; n < 200; ++n) {
            const std::string number = std::to_string(n);
            std::string lock = "/tmp/.X" + number + "-lock";
            if (access(lock.c_str(), F_OK) == 0) continue;
            displayName = ":" + number;
            // Room for the demo's window at a scale of 3, all on the screen.
            pid = Spawn({"Xvfb", displayName, "-screen", "0", "1920x1440x24", "-nolisten", "tcp"},
                        nullptr, "");
            std::string sock = "/tmp/.X11-unix/X" + number;
            for (int i = 0; i < 100; ++i) {
                struct stat st;
                if (stat(sock.c_str(), &st) == 0) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                int status;
                if (waitpid(pid, &status, WNOHANG) == pid) break; // it died: try another
            }
            Stop();
        }
        *why = "Xvfb did not start";
        return false;
    }
    void Stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~Xvfb() { Stop(); }
    const std::string& display() const { return displayName; }

  private:
    std::string displayName;
    pid_t pid = -1;
};

class Demo {
  public:
    explicit Demo(const std::string& display, int scale = 1) : displayName(display) {
        pid = Spawn({DEMO_PROGRAM}, &output, display, scale);
    }
    ~Demo() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0) close(output);
    }
    // Reads lines until one starts with `prefix`; false after the timeout.
    bool WaitFor(const std::string& prefix, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            size_t nl;
            while ((nl = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                lines.push_back(line);
                Parse(line);
                if (line.rfind(prefix, 0) == 0) return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) return false;
            pollfd p{output, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
            char chunk[512];
            ssize_t n = read(output, chunk, sizeof chunk);
            if (n <= 0) return false;
            pending.append(chunk, n);
        }
    }
    void Signal(int signal) { kill(pid, signal); }
    // Exit status, or -1 when it does not end in time.
    int Wait(double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    // Centre of a menu title or item in the main window, or of a button in
    // the entry dialog, in screen pixels from the window's corner at `scale`.
    std::pair<int, int> Centre(const std::string& name, int scale = 1) {
        auto r = rects.at(name);
        return {(r[0] + r[2]) * scale / 2, (r[1] + r[3]) * scale / 2};
    }
    // The place of a title, an item or a button, in the layer's pixels.
    const std::vector<int>& Rect(const std::string& name) { return rects.at(name); }
    std::string Log() const {
        std::string s;
        for (auto& l : lines) s += l + "\n";
        return s;
    }

  private:
    void Parse(const std::string& line) {
        std::istringstream in(line);
        std::string kind, name;
        in >> kind >> name;
        if (kind != "title" && kind != "item" && kind != "control") return;
        std::vector<int> r(4);
        in >> r[0] >> r[1] >> r[2] >> r[3];
        rects[name] = r;
    }
    std::string displayName;
    pid_t pid = -1;
    int output = -1;
    std::string pending;
    std::vector<std::string> lines;
    std::map<std::string, std::vector<int>> rects;
};

// The demo's window as the program makes it, its menu bar within.
constexpr int DemoWidth = 400, DemoHeight = 300;

std::string Run(const std::string& display, const std::string& command) {
    std::string full = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    FILE* p = popen(full.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// The X window of the visible window with exactly this name.
std::string FindWindow(const std::string& display, const std::string& name) {
    for (int i = 0; i < 100; ++i) {
        std::string id =
            Run(display, "xdotool search --onlyvisible --name '^" + name + "$' | head -n 1");
        if (!id.empty()) return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

// The window's place on the screen and its size, in screen pixels.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry GeometryOf(const std::string& display, const std::string& window) {
    std::istringstream in(Run(display, "xdotool getwindowgeometry --shell " + window));
    Geometry g;
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") g.x = value;
        if (key == "Y") g.y = value;
        if (key == "WIDTH") g.width = value;
        if (key == "HEIGHT") g.height = value;
    }
    return g;
}

// Pixels of the screen, 0xRRGGBB, rows top to bottom.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The screen's pixels in the box, as the X server holds them.
Picture Capture(const std::string& display, int x, int y, int width, int height) {
    const std::string command = "DISPLAY=" + display + " import -window root -crop " +
                                std::to_string(width) + "x" + std::to_string(height) + "+" +
                                std::to_string(x) + "+" + std::to_string(y) +
                                " +repage -depth 8 ppm:- 2>/dev/null";
    Picture picture;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return picture;
    int w = 0, h = 0, most = 0;
    if (std::fscanf(p, "P6 %d %d %d", &w, &h, &most) == 3 && most == 255 && std::fgetc(p) != EOF &&
        w == width && h == height) {
        std::vector<unsigned char> bytes(static_cast<size_t>(w) * h * 3);
        if (std::fread(bytes.data(), 1, bytes.size(), p) == bytes.size()) {
            picture.width = w;
            picture.height = h;
            for (size_t i = 0; i < bytes.size(); i += 3)
                picture.pixels.push_back(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
        }
    }
    pclose(p);
    return picture;
}

// Of the `scale` x `scale` blocks of screen pixels that each show one layer
// pixel: how many hold dark ink, how many have rows that differ, how many
// have columns that do. A layer pixel blown up makes every block one colour.
struct Blocks {
    int inked = 0, rowsDiffer = 0, columnsDiffer = 0;
};

Blocks BlocksOf(const Picture& p, int scale) {
    Blocks b;
    for (int by = 0; by + scale <= p.height; by += scale)
        for (int bx = 0; bx + scale <= p.width; bx += scale) {
            bool ink = false, rows = false, columns = false;
            for (int y = by; y < by + scale; ++y)
                for (int x = bx; x < bx + scale; ++x) {
                    ink = ink || (p.At(x, y) & 0xFF) < 0x80;
                    rows = rows || p.At(x, y) != p.At(x, by);
                    columns = columns || p.At(x, y) != p.At(bx, y);
                }
            b.inked += ink;
            b.rowsDiffer += rows;
            b.columnsDiffer += columns;
        }
    return b;
}

void Click(const std::string& display, const std::string& window, std::pair<int, int> at) {
    Run(display, "xdotool mousemove --window " + window + " " + std::to_string(at.first) + " " +
                     std::to_string(at.second) + " sleep 0.1 click 1 sleep 0.1");
}

void Keys(const std::string& display, const std::string& window, const std::string& keys) {
    Run(display, "xdotool windowfocus --sync " + window + " sleep 0.1 key --delay 60 " + keys +
                     " sleep 0.1");
}

} // namespace

TEST(SdlDemo, MenuDialogAndExitInRealWindows) {
    if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    Xvfb x;
    std::string why;
    if (!x.Start(&why)) GTEST_SKIP() << why;
    const std::string& d = x.display();

    Demo demo(d);
    ASSERT_TRUE(demo.WaitFor("started")) << demo.Log();
    std::string main = FindWindow(d, "Layer Demo");
    ASSERT_FALSE(main.empty());

    // The menu by mouse: File > Open Entry..., then the dialog by keyboard.
    Click(d, main, demo.Centre("File"));
    Click(d, main, demo.Centre("Open"));
    ASSERT_TRUE(demo.WaitFor("command 201")) << demo.Log();
    std::string entry = FindWindow(d, "Entry");
    ASSERT_FALSE(entry.empty()) << demo.Log();
    Keys(d, entry, "Tab 7 7 BackSpace 3 Return");
    ASSERT_TRUE(demo.WaitFor("ok 73")) << demo.Log();
    ASSERT_TRUE(demo.WaitFor("dialog Entry 1")) << demo.Log();

    // The menu by keyboard: Alt+S opens "Shape", N chooses "Normal".
    Keys(d, main, "alt+s n");
    ASSERT_TRUE(demo.WaitFor("command 116")) << demo.Log();

    // Escape and the close button of a dialog send IDCANCEL.
    Keys(d, main, "alt+f o");
    ASSERT_TRUE(demo.WaitFor("command 201")) << demo.Log();
    entry = FindWindow(d, "Entry");
    ASSERT_FALSE(entry.empty());
    Keys(d, entry, "Escape");
    ASSERT_TRUE(demo.WaitFor("cancel")) << demo.Log();

    // File > Exit by mouse ends the program with status 0.
    Click(d, main, demo.Centre("File"));
    Click(d, main, demo.Centre("Exit"));
    ASSERT_TRUE(demo.WaitFor("destroy")) << demo.Log();
    EXPECT_EQ(demo.Wait(), 0);
}

TEST(SdlDemo, AltF4EndsTheProgram) {
    if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    Xvfb x;
    std::string why;
    if (!x.Start(&why)) GTEST_SKIP() << why;
    Demo demo(x.display());
    ASSERT_TRUE(demo.WaitFor("started")) << demo.Log();
    std::string main = FindWindow(x.display(), "Layer Demo");
    ASSERT_FALSE(main.empty());
    Keys(x.display(), main, "alt+F4");
    ASSERT_TRUE(demo.WaitFor("destroy")) << demo.Log();
    EXPECT_EQ(demo.Wait(), 0);
}

// Ctrl+C in the terminal and a session's SIGTERM end the program as they end
// any other: it keeps nothing that closing the window would save.
TEST(SdlDemo, InterruptAndTerminateEndTheProgram) {
    Xvfb x;
    std::string why;
    if (!x.Start(&why)) GTEST_SKIP() << why;
    for (int signal : {SIGINT, SIGTERM}) {
        Demo demo(x.display());
        ASSERT_TRUE(demo.WaitFor("started")) << demo.Log();
        demo.Signal(signal);
        EXPECT_EQ(demo.Wait(5), 128 + signal) << "signal " << signal;
    }
}

// At a scale above 1 the window is that many times the program's size, its
// text drawn at the screen's density, and a click reaches the item or the
// button under it.
class SdlDemoScaled : public ::testing::TestWithParam<int> {};

TEST_P(SdlDemoScaled, DrawsTextAtTheScreensDensityAndTakesClicksWhereTheyLand) {
    if (!OnPath("xdotool") || !OnPath("import")) GTEST_SKIP() << "xdotool or import is missing";
    const int k = GetParam();
    Xvfb x;
    std::string why;
    if (!x.Start(&why)) GTEST_SKIP() << why;
    const std::string& d = x.display();

    Demo demo(d, k);
    ASSERT_TRUE(demo.WaitFor("started")) << demo.Log();
    std::string main = FindWindow(d, "Layer Demo");
    ASSERT_FALSE(main.empty());
    const Geometry g = GeometryOf(d, main);
    EXPECT_EQ(g.width, DemoWidth * k);
    EXPECT_EQ(g.height, DemoHeight * k);

    // The File title's letters, once the window shows them: within a layer
    // pixel's block of the screen's, rows and columns of their own.
    const std::vector<int>& file = demo.Rect("File");
    Blocks blocks;
    for (int i = 0; i < 100 && blocks.inked <= 10; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Picture title = Capture(d, g.x + file[0] * k, g.y + file[1] * k,
                                      (file[2] - file[0]) * k, (file[3] - file[1]) * k);
        ASSERT_GT(title.width, 0) << "the screen could not be read";
        blocks = BlocksOf(title, k);
    }
    ASSERT_GT(blocks.inked, 10) << "the File title was not shown";
    EXPECT_GT(blocks.rowsDiffer, blocks.inked / 4);
    EXPECT_GT(blocks.columnsDiffer, blocks.inked / 4);

    // Shape > Normal, File > Open Entry... and the dialog's Cancel, by mouse.
    Click(d, main, demo.Centre("Shape", k));
    Click(d, main, demo.Centre("Normal", k));
    ASSERT_TRUE(demo.WaitFor("command 116")) << demo.Log();
    Click(d, main, demo.Centre("File", k));
    Click(d, main, demo.Centre("Open", k));
    ASSERT_TRUE(demo.WaitFor("command 201")) << demo.Log();
    ASSERT_TRUE(demo.WaitFor("control Cancel")) << demo.Log();
    std::string entry = FindWindow(d, "Entry");
    ASSERT_FALSE(entry.empty()) << demo.Log();
    Click(d, entry, demo.Centre("Cancel", k));
    ASSERT_TRUE(demo.WaitFor("cancel")) << demo.Log();

    Click(d, main, demo.Centre("File", k));
    Click(d, main, demo.Centre("Exit", k));
    ASSERT_TRUE(demo.WaitFor("destroy")) << demo.Log();
    EXPECT_EQ(demo.Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, SdlDemoScaled, ::testing::Values(2, 3));
