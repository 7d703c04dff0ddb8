// Loaded into the web view's own process: the page's only doors to the host. They are defined in the
// main frame alone, and only while its document is the app's own page (the origin the host passes
// at initialisation); no other frame gets any, and a call is answered only while the main frame is
// still at that origin. Each call goes to the host as one message, which the host answers only for
// its own view at its own origin. A reply that may hold a whole journal becomes an ArrayBuffer as
// it is, where a fetched response is handed over in small pieces and a script message's reply as a
// string.
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>

namespace {

// read(name, argsJson, done): done gets the answer's bytes as an ArrayBuffer.
constexpr const char* READ_MESSAGE = "tarnvale-read";
constexpr const char* READ_DOOR = "__tarnvaleRead";
// command(requestJson, done): done gets the reply's JSON text as a string.
constexpr const char* COMMAND_MESSAGE = "tarnvale-command";
constexpr const char* COMMAND_DOOR = "__tarnvaleCommand";
// window("destroy", done): done gets true once the host took the request.
constexpr const char* WINDOW_MESSAGE = "tarnvale-window";
constexpr const char* WINDOW_DOOR = "__tarnvaleWindow";
// Every door's done gets null when no answer came (or the call was refused here).

// "tarnvale://app", as the host passes it; empty (no door anywhere) when it passed none.
std::string g_origin;

bool at_origin(const char* uri) {
  if (uri == nullptr || g_origin.empty()) return false;
  return std::strncmp(uri, g_origin.c_str(), g_origin.size()) == 0 && uri[g_origin.size()] == '/';
}

// What each door was defined for: the page and its main frame.
struct Door {
  WebKitWebPage* page;
  WebKitFrame* frame;  // a reference of the door's own
};

void free_door(gpointer data) {
  auto* door = static_cast<Door*>(data);
  g_object_unref(door->frame);
  delete door;
}

// The door's page while its main frame's document is still the app's own page, else nullptr.
WebKitWebPage* own_page(gpointer data) {
  const auto* door = static_cast<const Door*>(data);
  const bool own = webkit_frame_is_main_frame(door->frame) && at_origin(webkit_frame_get_uri(door->frame)) &&
                   at_origin(webkit_web_page_get_uri(door->page));
  return own ? door->page : nullptr;
}

enum class Answer { bytes, text, done };

struct Call {
  JSCContext* context;
  JSCValue* done;
  Answer kind;
};

void answer(Call* call, JSCValue* value) {
  g_autoptr(JSCValue) ignored = jsc_value_function_call(call->done, JSC_TYPE_VALUE, value, G_TYPE_NONE);
  g_object_unref(call->done);
  g_object_unref(call->context);
  delete call;
}

void answer_none(Call* call) {
  g_autoptr(JSCValue) none = jsc_value_new_null(call->context);
  answer(call, none);
}

// Copied into memory the script engine allocates itself: it refuses an ArrayBuffer over outside memory.
JSCValue* array_buffer(JSCContext* context, GVariant* body) {
  gsize size = 0;
  const void* bytes = g_variant_get_fixed_array(body, &size, 1);
  g_autoptr(JSCValue) constructor = jsc_context_get_value(context, "ArrayBuffer");
  JSCValue* buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE, static_cast<double>(size), G_TYPE_NONE);
  gsize room = 0;
  void* into = jsc_value_is_array_buffer(buffer) ? jsc_value_array_buffer_get_data(buffer, &room) : nullptr;
  if (room != size || (into == nullptr && size > 0)) {
    g_object_unref(buffer);
    return nullptr;
  }
  if (size > 0) std::memcpy(into, bytes, size);
  return buffer;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<Call*>(data);
  g_autoptr(GError) error = nullptr;
  g_autoptr(WebKitUserMessage) reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  GVariant* body = reply ? webkit_user_message_get_parameters(reply) : nullptr;
  if (call->kind == Answer::done) {
    if (reply == nullptr) return answer_none(call);
    g_autoptr(JSCValue) taken = jsc_value_new_boolean(call->context, TRUE);
    return answer(call, taken);
  }
  if (body == nullptr || !g_variant_is_of_type(body, G_VARIANT_TYPE_BYTESTRING)) return answer_none(call);
  g_autoptr(JSCValue) value = nullptr;
  if (call->kind == Answer::bytes) {
    value = array_buffer(call->context, body);
  } else {
    g_autoptr(GBytes) text = g_variant_get_data_as_bytes(body);
    value = jsc_value_new_string_from_bytes(call->context, text);
  }
  if (value == nullptr) return answer_none(call);
  answer(call, value);
}

// A door's call: refused (done gets null at once) unless the page's main frame is still the app's
// own page, else `message()` is sent to the host.
template <class Message>
void send(gpointer data, JSCValue* done, Answer kind, Message message) {
  if (!jsc_value_is_function(done)) return;
  auto* call = new Call{JSC_CONTEXT(g_object_ref(jsc_value_get_context(done))), JSC_VALUE(g_object_ref(done)), kind};
  WebKitWebPage* page = own_page(data);
  WebKitUserMessage* request = page != nullptr ? message() : nullptr;
  if (request == nullptr) return answer_none(call);
  webkit_web_page_send_message_to_view(page, request, nullptr, on_reply, call);
}

void read(const char* name, const char* args, JSCValue* done, gpointer data) {
  send(data, done, Answer::bytes, [&]() -> WebKitUserMessage* {
    if (name == nullptr || args == nullptr) return nullptr;
    return webkit_user_message_new(READ_MESSAGE, g_variant_new("(ss)", name, args));
  });
}

void command(const char* request, JSCValue* done, gpointer data) {
  send(data, done, Answer::text, [&]() -> WebKitUserMessage* {
    return request != nullptr ? webkit_user_message_new(COMMAND_MESSAGE, g_variant_new_string(request)) : nullptr;
  });
}

void window(const char* verb, JSCValue* done, gpointer data) {
  send(data, done, Answer::done, [&]() -> WebKitUserMessage* {
    return verb != nullptr ? webkit_user_message_new(WINDOW_MESSAGE, g_variant_new_string(verb)) : nullptr;
  });
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  // Only the main frame, and only the app's own document in it: a child frame, or the main frame at
  // any other address, has no door to the host.
  if (!webkit_frame_is_main_frame(frame) || !at_origin(webkit_frame_get_uri(frame))) return;
  g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
  GType read_types[] = {G_TYPE_STRING, G_TYPE_STRING, JSC_TYPE_VALUE};
  GType command_types[] = {G_TYPE_STRING, JSC_TYPE_VALUE};
  const struct {
    const char* name;
    GCallback callback;
    guint count;
    GType* types;
  } doors[] = {
      {READ_DOOR, G_CALLBACK(read), 3, read_types},
      {COMMAND_DOOR, G_CALLBACK(command), 2, command_types},
      {WINDOW_DOOR, G_CALLBACK(window), 2, command_types},
  };
  for (const auto& d : doors) {
    auto* owner = new Door{page, WEBKIT_FRAME(g_object_ref(frame))};
    g_autoptr(JSCValue) door = jsc_value_new_functionv(context, d.name, d.callback, owner, free_door, G_TYPE_NONE, d.count, d.types);
    jsc_context_set_value(context, d.name, door);
  }
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*, const GVariant* data) {
  auto* origin = const_cast<GVariant*>(data);
  if (origin == nullptr || !g_variant_is_of_type(origin, G_VARIANT_TYPE_STRING)) return;
  g_origin = g_variant_get_string(origin, nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared), nullptr);
}
