// The launcher dialog, in sections:
//   settings   the Launcher the dialog leaves behind
//   layout     the dialog's controls at their places
//   actions    the buttons
//   dialog     running it

#include "LauncherDialog.h"

#include "LauncherModel.h"
#include "ProgramIcon.h"
#include "halvex/graphics/GraphicsTypes.h"
#include "halvex/platform/Display.h"
#include "halvex/platform/SDLWindow.h"
#include "halvex/utils/UtilsException.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Torvu {

using Halvex::Utils::String;

// ---------------------------------------------------------------- settings

namespace {

// Holds what the viewer confirmed. ShowLauncherDialog fills the fields directly once the dialog is
// gone, and the getters hand them out unchanged. The object holds a reference to the window and
// releases it when destroyed, so a pointer from GetWindow should not be used beyond that without a
// reference of its own.
class LauncherGtkSettings : public Launcher {
public:
    ~LauncherGtkSettings() override
    {
        if (window) {
            window->Release();
        }
    }
    Halvex::Window* GetWindow() override { return window; }
    float GetAspect() override { return aspect; }
    bool IsMuted() override { return muted; }
    int GetOptions() override { return options; }
    int GetMultisampleCount() override { return multisampleCount; }
    Halvex::Utils::Vector2t<int> GetResolution() override { return Halvex::Utils::Vector2t<int>(width, height); }
    int GetBackend() override { return backend; }

    Halvex::Window* window = nullptr;
    int width = 0;
    int height = 0;
    float aspect = 0;
    bool muted = false;
    int options = 0;
    int multisampleCount = 0;
    int backend = 0;
};

// ---------------------------------------------------------------- layout

// Dialog units to pixels for a dialog font of about 8 points.
int X(int units) { return units * 7 / 4; }
// Vertical units count double, so the dialog's height of 246 gives 492 pixels, while X turns its
// width of 317 into 554, the integer division dropping the fraction.
int Y(int units) { return units * 2; }

// The state shared by the signal handlers, which receive its address as their data pointer. It
// lives on the stack of ShowLauncherDialog and must stay in place as long as the widgets can send
// signals. The request is borrowed from the caller.
struct Dialog {
    const LauncherRequest* request;
    LauncherModel model;
    GtkWidget* window = nullptr;
    GtkWidget* backend = nullptr;
    GtkWidget* resolution = nullptr;
    GtkWidget* aspect = nullptr;
    GtkWidget* antialiasing = nullptr;
    GtkWidget* fullscreen = nullptr;
    GtkWidget* verticalSync = nullptr;
    GtkWidget* mute = nullptr;
    bool confirmed = false;
};

// Position and size are in dialog units. A width of 0 leaves the widget at its natural size, and
// the height is then ignored too, which suits labels and check boxes.
void Place(GtkWidget* fixed, GtkWidget* widget, int x, int y, int width, int height)
{
    if (width > 0) {
        gtk_widget_set_size_request(widget, X(width), Y(height));
    }
    gtk_fixed_put(GTK_FIXED(fixed), widget, X(x), Y(y));
}

GtkWidget* Combo(GtkWidget* fixed, int x, int y)
{
    GtkWidget* combo = gtk_combo_box_text_new();
    Place(fixed, combo, x, y, 129, 14);
    return combo;
}

void Label(GtkWidget* fixed, const char* text, int x, int y)
{
    GtkWidget* label = gtk_label_new(text);
    Place(fixed, label, x, y, 0, 0);
}

// The frame becomes a sibling of the controls it surrounds, not their parent, so those controls
// keep coordinates relative to the whole dialog and do not move when the frame does.
GtkWidget* Frame(GtkWidget* fixed, const char* text, int x, int y, int width, int height)
{
    GtkWidget* frame = gtk_frame_new(text);
    Place(fixed, frame, x, y, width, height);
    return frame;
}

// The banner: the show's title over a field of glowing rings.
gboolean DrawBanner(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    const Dialog* d = static_cast<const Dialog*>(data);
    // The size is read at every redraw, and the rings' centres, the font and the title's place
    // follow from it.
    const double w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.02, 0.03, 0.10);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.10, 0.05, 0.20);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    // The context took its own reference when the pattern became its source, so this gives up only
    // the local one.
    cairo_pattern_destroy(sky);
    for (int i = 0; i < 9; ++i) {
        // The nine centres run from 10% to 90% of the width, and the sine moves them up to a
        // quarter of the height above or below the 55% line.
        const double cx = w * (0.1 + 0.1 * i), cy = h * (0.55 + 0.25 * std::sin(i * 1.7));
        cairo_set_source_rgba(cr, 1.0, 0.55 + 0.05 * i, 0.2, 0.35);
        cairo_set_line_width(cr, 2.0);
        // Radii repeat as 12, 21, 30 and 39 pixels. The stroke that follows clears the path, so no
        // line joins one ring to the next.
        cairo_arc(cr, cx, cy, 12 + 9 * (i % 4), 0, 2 * G_PI);
        cairo_stroke(cr);
    }
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, h * 0.28);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, d->request->title.CStr(), &extents);
    // Cairo places text by its origin, not by its inked edge, so the bearing is taken off: for a
    // width of 530, a text 200 wide and a bearing of 2, the origin is at 163.
    cairo_move_to(cr, (w - extents.width) / 2 - extents.x_bearing, h * 0.55);
    cairo_set_source_rgb(cr, 0.95, 0.9, 0.8);
    cairo_show_text(cr, d->request->title.CStr());
    return FALSE;
}

// ---------------------------------------------------------------- actions

void OnOk(GtkButton*, gpointer data)
{
    // Reads no controls itself: quitting the main loop lets ShowLauncherDialog continue after
    // gtk_main, and the choices are collected there while the widgets still exist.
    Dialog* d = static_cast<Dialog*>(data);
    d->confirmed = true;
    gtk_main_quit();
}

// Exits from inside the callback, so ShowLauncherDialog does not return to its caller and the
// objects on its stack are not destroyed.
void OnCancel(GtkButton*, gpointer) { std::exit(0); }

gboolean OnClose(GtkWidget*, GdkEvent*, gpointer)
{
    std::exit(0);
    return TRUE;
}

// The information file is named by the script and opened from the working
// folder with the desktop's default handler.
void OnOpenNfo(GtkButton*, gpointer data)
{
    Dialog* d = static_cast<Dialog*>(data);
    // A relative name is resolved against the working folder here, because the call that opens it
    // wants a full URI. The URI string and the file object are both ours to free.
    GFile* file = g_file_new_for_path(d->request->nfo.CStr());
    gchar* uri = g_file_get_uri(file);
    gtk_show_uri_on_window(GTK_WINDOW(d->window), uri, GDK_CURRENT_TIME, nullptr);
    g_free(uri);
    g_object_unref(file);
}

void OnSaveSoundtrack(GtkButton*, gpointer data)
{
    Dialog* d = static_cast<Dialog*>(data);
    GtkWidget* chooser = gtk_file_chooser_dialog_new("Save Soundtrack", GTK_WINDOW(d->window),
                                                     GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL,
                                                     "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    // The filter needs no release of its own, since the chooser takes over its floating reference
    // when it is added.
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "Soundtracks (.ogg)");
    gtk_file_filter_add_pattern(filter, "*.ogg");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    // WriteSoundtrack truncates whatever is at the path, so the question about replacing a file
    // has to be asked here.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), d->request->soundtrack.CStr());
    // Runs a nested main loop until the chooser is answered. Cancelling and closing it both give
    // another response, and nothing is written.
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        WriteSoundtrack(*d->request, path);
        g_free(path);
    }
    // gtk_dialog_run leaves the chooser alive after any answer, so it is destroyed on both paths.
    gtk_widget_destroy(chooser);
}

// Items go in by the model's order, which lets the active index be handed back to
// LauncherModel::Confirm without any translation.
void Fill(GtkWidget* combo, const std::vector<String>& items, int selected)
{
    for (const String& item : items) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), item.CStr());
    }
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), selected);
}

// The cast to GCallback hides the handler's type from the compiler, so an action must take a
// GtkButton pointer and a data pointer, the latter being the Dialog.
GtkWidget* Button(GtkWidget* fixed, Dialog* d, const char* text, int x, int y, int w, int h, GCallback action)
{
    GtkWidget* button = gtk_button_new_with_label(text);
    Place(fixed, button, x, y, w, h);
    g_signal_connect(button, "clicked", action, d);
    return button;
}

GtkWidget* Check(GtkWidget* fixed, const char* text, int x, int y, bool checked)
{
    GtkWidget* check = gtk_check_button_new_with_label(text);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), checked);
    Place(fixed, check, x, y, 0, 0);
    return check;
}

// The model must have been built before this runs, because the lists' texts and the preselected
// entries are taken from it here. Widgets whose state is read after the dialog are kept in d; the
// rest belong to their containers.
void Build(Dialog& d)
{
    GtkCssProvider* css = gtk_css_provider_new();
    // A size request is only a minimum. Without this rule a theme with tall buttons would push the
    // 14-unit controls beyond their 28 pixels and into the rows below.
    gtk_css_provider_load_from_data(css, "button, combobox button { min-height: 0; padding: 1px 6px; }", -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);

    d.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(d.window), d.request->title.CStr());
    gtk_window_set_resizable(GTK_WINDOW(d.window), FALSE);
    gtk_window_set_position(GTK_WINDOW(d.window), GTK_WIN_POS_CENTER);
    gtk_window_set_default_size(GTK_WINDOW(d.window), X(317), Y(246));
    // The pixbuf refers to the pixels without copying them, and the null destroy function means it
    // will not free them. A row is four bytes per pixel, for red, green, blue and alpha.
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(ProgramIcon(), GDK_COLORSPACE_RGB, TRUE, 8, programIconSize,
                                               programIconSize, programIconSize * 4, nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(d.window), icon);
    g_object_unref(icon);
    g_signal_connect(d.window, "delete-event", G_CALLBACK(OnClose), &d);

    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(d.window), fixed);

    GtkWidget* banner = gtk_drawing_area_new();
    Place(fixed, banner, 7, 7, 303, 119);
    g_signal_connect(banner, "draw", G_CALLBACK(DrawBanner), &d);

    Frame(fixed, "Demo Configuration", 7, 135, 202, 95);
    Frame(fixed, "Miscellaneous", 214, 135, 96, 52);

    // The rows are 16 units apart, or 32 pixels; each label sits 2 units below the top of its list
    // so that the texts roughly line up.
    d.backend = Combo(fixed, 17, 148);
    d.resolution = Combo(fixed, 17, 164);
    d.aspect = Combo(fixed, 17, 180);
    d.antialiasing = Combo(fixed, 17, 196);
    Label(fixed, "Backend", 151, 150);
    Label(fixed, "Resolution", 151, 166);
    Label(fixed, "Aspect Ratio", 151, 182);
    Label(fixed, "Antialiasing", 151, 198);

    const LauncherModel::Choice pre = d.model.Preselection();
    Fill(d.backend, d.model.Texts(LauncherModel::Backends), pre.backendIndex);
    Fill(d.resolution, d.model.Texts(LauncherModel::Resolutions), pre.resolutionIndex);
    Fill(d.aspect, d.model.Texts(LauncherModel::Aspects), pre.aspectIndex);
    Fill(d.antialiasing, d.model.Texts(LauncherModel::Antialiasing), pre.antialiasingIndex);

    d.fullscreen = Check(fixed, "Fullscreen", 17, 215, pre.fullscreen);
    d.verticalSync = Check(fixed, "Vertical Sync", 81, 215, pre.verticalSync);
    d.mute = Check(fixed, "Mute", 151, 215, pre.mute);

    GtkWidget* ok = Button(fixed, &d, "AWSUM THX", 214, 191, 95, 23, G_CALLBACK(OnOk));
    Button(fixed, &d, "O NOES", 214, 216, 95, 23, G_CALLBACK(OnCancel));
    Button(fixed, &d, "Open NFO", 223, 148, 77, 14, G_CALLBACK(OnOpenNfo));
    Button(fixed, &d, "Save Soundtrack", 223, 164, 77, 14, G_CALLBACK(OnSaveSoundtrack));

    GtkWidget* engine = gtk_label_new("Kestrova Demo Engine 3.0");
    gtk_widget_set_sensitive(engine, FALSE);
    Place(fixed, engine, 7, 233, 0, 0);

    // GTK accepts a widget as a window's default only if it is marked as able to be one, so this
    // comes first.
    gtk_widget_set_can_default(ok, TRUE);
    gtk_window_set_default(GTK_WINDOW(d.window), ok);
    gtk_widget_show_all(d.window);
    // Return confirms, as on the default button of a dialog.
    gtk_widget_grab_focus(ok);
}

} // namespace

// ---------------------------------------------------------------- dialog

bool InitLauncherToolkit()
{
    // GTK would switch the process to the viewer's locale, and with it how the
    // C library reads and writes numbers.
    gtk_disable_setlocale();
    // Unlike gtk_init, this reports a missing display by its result and does not end the process,
    // which lets the caller throw.
    return gtk_init_check(nullptr, nullptr);
}

// Builds the model, then the widgets from it, and waits in the main loop. After confirmation it
// reads the widgets, destroys them and makes the application window. The caller owns the returned
// object.
Launcher* ShowLauncherDialog(const LauncherRequest& request)
{
    if (!InitLauncherToolkit()) {
        throw Halvex::Utils::UtilsException("The launcher needs a display, and none can be reached");
    }
    Dialog d;
    d.request = &request;
    Halvex::Utils::Array<Halvex::Utils::Vector2t<int>> modes;
    int screenWidth = 0, screenHeight = 0;
    Halvex::GetDisplayModes(modes, &screenWidth, &screenHeight);
    d.model.Build(modes, screenWidth, screenHeight);
    Build(d);
    // Comes back only through OnOk, as cancelling and closing end the process.
    gtk_main();

    LauncherModel::Choice choice;
    // A list with nothing selected gives -1; Confirm checks the resolution and aspect indices
    // against their lists before using them.
    choice.backendIndex = gtk_combo_box_get_active(GTK_COMBO_BOX(d.backend));
    choice.resolutionIndex = gtk_combo_box_get_active(GTK_COMBO_BOX(d.resolution));
    choice.aspectIndex = gtk_combo_box_get_active(GTK_COMBO_BOX(d.aspect));
    choice.antialiasingIndex = gtk_combo_box_get_active(GTK_COMBO_BOX(d.antialiasing));
    choice.fullscreen = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(d.fullscreen));
    choice.verticalSync = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(d.verticalSync));
    choice.mute = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(d.mute));
    const LauncherModel::Settings s = d.model.Confirm(choice);
    gtk_widget_destroy(d.window);
    // The main loop has ended, so the events that take the dialog off the screen are handled here,
    // before the application window appears.
    while (gtk_events_pending()) {
        gtk_main_iteration();
    }

    LauncherGtkSettings* launcher = new LauncherGtkSettings;
    launcher->width = s.width;
    launcher->height = s.height;
    launcher->aspect = s.aspect;
    launcher->muted = s.muted;
    launcher->options = s.options;
    // "OpenGL 2" plays on the shaders in GLSL: the same picture as Cg's, faster, and no Cg runtime asked for.
    if (s.backend == LauncherBackendOpenGL) {
        launcher->options |= Halvex::Graphics::DeviceOptionShadingGLSL;
    }
    launcher->multisampleCount = s.multisampleCount;
    launcher->backend = s.backend;
    Halvex::SDLWindow* window = new Halvex::SDLWindow(s.width, s.height, request.title, false, s.multisampleCount);
    window->SetIcon(programIconSize, programIconSize, ProgramIcon());
    // The launcher takes over the reference made by new, and its destructor gives it back.
    launcher->window = window;
    return launcher;
}

} // namespace Torvu
