#include "dialogs.h"

#include <gtk/gtk.h>

#include <cstring>

#include "utf8.h"

namespace tarnvale {

namespace {

GtkFileFilter* markdown_filter() {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, "Markdown");
  gtk_file_filter_add_pattern(filter, "*.md");
  return filter;
}

GtkFileChooserNative* new_chooser(const AppHandle& app, GtkFileChooserAction action) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(nullptr, app.window, action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  return dialog;
}

// Shows the dialog until the user closes it, then releases it.
Result<std::optional<std::string>> run_chooser(GtkFileChooserNative* dialog) {
  g_autoptr(GtkFileChooserNative) owned = dialog;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) != GTK_RESPONSE_ACCEPT) {
    return std::optional<std::string>{};
  }
  g_autoptr(GFile) file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
  if (file == nullptr) return std::optional<std::string>{};
  // A location outside the local file system (a remote share not mounted through FUSE) has no path.
  g_autofree char* path = g_file_get_path(file);
  g_autofree char* uri = path != nullptr ? nullptr : g_file_get_uri(file);
  auto text = path_to_string(path != nullptr ? path : uri);
  if (!text.ok()) return fail(text.error());
  return std::optional<std::string>(std::move(text.value()));
}

}  // namespace

Result<std::string> path_to_string(const std::string& location) {
  if (!location.empty() && location[0] == '/') return lossy_text(location);

  g_autofree gchar* scheme = nullptr;
  g_autofree gchar* host = nullptr;
  g_autofree gchar* path = nullptr;
  // Kept encoded: the path is decoded as bytes below, so escapes of non-UTF-8 bytes survive.
  bool split = g_uri_split(location.c_str(), G_URI_FLAGS_ENCODED, &scheme, nullptr, &host, nullptr, &path,
                           nullptr, nullptr, nullptr);
  // Only file URLs name local files; another scheme with an empty host is still not a path.
  if (!split || location.find('\0') != std::string::npos || scheme == nullptr ||
      g_ascii_strcasecmp(scheme, "file") != 0 || path == nullptr || path[0] != '/' ||
      (host != nullptr && *host != '\0' && g_ascii_strcasecmp(host, "localhost") != 0)) {
    return fail(URL_NOT_A_PATH);
  }
  g_autoptr(GBytes) decoded = g_uri_unescape_bytes(path, -1, nullptr, nullptr);
  if (decoded == nullptr) return fail(URL_NOT_A_PATH);
  gsize size = 0;
  const char* bytes = static_cast<const char*>(g_bytes_get_data(decoded, &size));
  // "%00" would cut the path short when it reaches the file system.
  if (size > 0 && std::memchr(bytes, '\0', size) != nullptr) return fail(URL_NOT_A_PATH);
  return lossy_text(std::string_view(bytes, size));
}

Result<std::optional<std::string>> pick_folder(const AppHandle& app) {
  return run_chooser(new_chooser(app, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER));
}

Result<std::optional<std::string>> pick_open_file(const AppHandle& app) {
  GtkFileChooserNative* dialog = new_chooser(app, GTK_FILE_CHOOSER_ACTION_OPEN);
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), markdown_filter());
  return run_chooser(dialog);
}

Result<std::optional<std::string>> pick_save_file(const AppHandle& app, const std::string& defaultName) {
  GtkFileChooserNative* dialog = new_chooser(app, GTK_FILE_CHOOSER_ACTION_SAVE);
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), markdown_filter());
  // Replacing an existing file is confirmed inside the dialog, not asked again by the host.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), defaultName.c_str());
  return run_chooser(dialog);
}

}  // namespace tarnvale
