// The repository library is opened on the first call into it, not when the program starts: it and the
// libraries it needs (TLS, SSH, Kerberos) are about half of what the loader binds before main, and nothing on
// the way to the first listing uses them. Each library function the program and its tests call is defined here
// under the library's own name and forwards to the library's definition; a call to one not listed here fails
// to link, so add a line for it.

#include <dlfcn.h>
#include <git2.h>
#include <git2/sys/repository.h>

#include <cstdarg>
#include <string>

#include "base/fatal.hpp"

namespace {

// Opens the library on the first call and keeps the handle for the life of the process. Nothing
// closes it, so the function pointers that forward() stores stay valid.
void* library() {
  static void* const handle = [] {
    // RTLD_LAZY puts off binding the library's own function references until they are used.
    // RTLD_LOCAL keeps its names out of the scope that later loaded libraries search, so they are
    // reached through this handle.
    void* opened = ::dlopen(VYR_LIBGIT2_SONAME, RTLD_LAZY | RTLD_LOCAL);
    if (opened == nullptr) vyr::fatal(std::string("cannot load the repository library: ") + ::dlerror());
    return opened;
  }();
  return handle;
}

// The library's definition of `Function`, looked up once.
template <auto Function>
auto forward(const char* name) {
  // The template is keyed by the function itself, not by its type, so each function has its own
  // static. git_libgit2_init and git_libgit2_features share one type, for example, yet bind
  // separately. The name is used on the first call only; later calls return the stored pointer.
  static const auto bound = [name] {
    // Searching by handle looks in the library and what it depends on, not in the program, so the
    // result is the library's definition and not the forwarder of the same name, which would call
    // itself without end.
    void* symbol = ::dlsym(library(), name);
    if (symbol == nullptr) vyr::fatal(std::string("the repository library lacks ") + name);
    return reinterpret_cast<decltype(Function)>(symbol);
  }();
  return bound;
}

}  // namespace

// One argument supplies both the type, from the header's declaration, and the text to look up, so
// the two cannot disagree.
#define LIBRARY(function) forward<&::function>(#function)

extern "C" {

// The one option the program sets takes a pointer.
int git_libgit2_opts(int option, ...) {
  // The number and types of the further arguments depend on the option, and a variadic call cannot
  // be passed on as it stands. Other options are therefore turned away before an argument is read
  // with the wrong type.
  if (option != GIT_OPT_SET_ALLOCATOR)
    vyr::fatal("git_libgit2_opts: option " + std::to_string(option) + " is not forwarded");
  va_list args;
  va_start(args, option);
  void* allocator = va_arg(args, void*);
  va_end(args);
  // The bound pointer keeps the variadic type of the declaration, so the call follows the variadic
  // calling convention that the library expects. In ensure_libgit2 this comes before
  // git_libgit2_init, so it can be the call that opens the library.
  return LIBRARY(git_libgit2_opts)(option, allocator);
}

// From here on, each forwarder repeats the declaration in the library's headers. Since they have C
// linkage, a differing parameter or return type is a compile error, not a second overload.
int git_blame_file(git_blame** out, git_repository* repo, const char* path, git_blame_options* options) {
  return LIBRARY(git_blame_file)(out, repo, path, options);
}
// C++ allows a void function to return a void expression, so these take the same form as the
// others.
void git_blame_free(git_blame* blame) { return LIBRARY(git_blame_free)(blame); }
const git_blame_hunk* git_blame_get_hunk_byindex(git_blame* blame, uint32_t index) {
  return LIBRARY(git_blame_get_hunk_byindex)(blame, index);
}
uint32_t git_blame_get_hunk_count(git_blame* blame) { return LIBRARY(git_blame_get_hunk_count)(blame); }
void git_blob_free(git_blob* blob) { return LIBRARY(git_blob_free)(blob); }
int git_blob_lookup(git_blob** blob, git_repository* repo, const git_oid* id) {
  return LIBRARY(git_blob_lookup)(blob, repo, id);
}
// The bytes belong to the blob and are gone once it is freed.
const void* git_blob_rawcontent(const git_blob* blob) { return LIBRARY(git_blob_rawcontent)(blob); }
git_object_size_t git_blob_rawsize(const git_blob* blob) { return LIBRARY(git_blob_rawsize)(blob); }
// Memory the library put in a buffer must go back through the library's allocator, not through
// free or delete.
void git_buf_dispose(git_buf* buffer) { return LIBRARY(git_buf_dispose)(buffer); }
const git_signature* git_commit_author(const git_commit* commit) { return LIBRARY(git_commit_author)(commit); }
void git_commit_free(git_commit* commit) { return LIBRARY(git_commit_free)(commit); }
const git_oid* git_commit_id(const git_commit* commit) { return LIBRARY(git_commit_id)(commit); }
int git_commit_lookup(git_commit** commit, git_repository* repo, const git_oid* id) {
  return LIBRARY(git_commit_lookup)(commit, repo, id);
}
const char* git_commit_message(const git_commit* commit) { return LIBRARY(git_commit_message)(commit); }
// Parents count from 0, so a merge of two branches has parents 0 and 1. The commit handed out is
// the caller's to free.
int git_commit_parent(git_commit** out, const git_commit* commit, unsigned int n) {
  return LIBRARY(git_commit_parent)(out, commit, n);
}
unsigned int git_commit_parentcount(const git_commit* commit) { return LIBRARY(git_commit_parentcount)(commit); }
int git_commit_tree(git_tree** tree_out, const git_commit* commit) {
  return LIBRARY(git_commit_tree)(tree_out, commit);
}
void git_config_free(git_config* cfg) { return LIBRARY(git_config_free)(cfg); }
int git_config_get_string_buf(git_buf* out, const git_config* cfg, const char* name) {
  return LIBRARY(git_config_get_string_buf)(out, cfg, name);
}
// Works on the text alone, without a configuration. A null value counts as true, as git reads a
// key written without "=".
int git_config_parse_bool(int* out, const char* value) { return LIBRARY(git_config_parse_bool)(out, value); }
// Rewrites the diff in place: a deletion and an addition can become one rename. Take the delta
// count and delta pointers after this call, not before.
int git_diff_find_similar(git_diff* diff, const git_diff_find_options* options) {
  return LIBRARY(git_diff_find_similar)(diff, options);
}
void git_diff_free(git_diff* diff) { return LIBRARY(git_diff_free)(diff); }
const git_diff_delta* git_diff_get_delta(const git_diff* diff, size_t idx) {
  return LIBRARY(git_diff_get_delta)(diff, idx);
}
int git_diff_index_to_workdir(git_diff** diff, git_repository* repo, git_index* index, const git_diff_options* opts) {
  return LIBRARY(git_diff_index_to_workdir)(diff, repo, index, opts);
}
// Changes `onto` only; `from` stays the caller's to free.
int git_diff_merge(git_diff* onto, const git_diff* from) { return LIBRARY(git_diff_merge)(onto, from); }
size_t git_diff_num_deltas(const git_diff* diff) { return LIBRARY(git_diff_num_deltas)(diff); }
// A null tree stands for an empty one, so every index entry then shows as added, as before a first
// commit.
int git_diff_tree_to_index(git_diff** diff, git_repository* repo, git_tree* old_tree, git_index* index,
                           const git_diff_options* opts) {
  return LIBRARY(git_diff_tree_to_index)(diff, repo, old_tree, index, opts);
}
int git_diff_tree_to_tree(git_diff** diff, git_repository* repo, git_tree* old_tree, git_tree* new_tree,
                          const git_diff_options* opts) {
  return LIBRARY(git_diff_tree_to_tree)(diff, repo, old_tree, new_tree, opts);
}
void git_error_clear(void) { return LIBRARY(git_error_clear)(); }
// Points into per-thread state that the next failure overwrites, so copy the message to keep it.
const git_error* git_error_last(void) { return LIBRARY(git_error_last)(); }
// The allocator calls this when memory runs out, which can be in the middle of another library
// call. It does so only after mark_libgit2_initialised.
void git_error_set_oom(void) { return LIBRARY(git_error_set_oom)(); }
int git_filter_list_apply_to_buffer(git_buf* out, git_filter_list* filters, const char* in, size_t in_len) {
  return LIBRARY(git_filter_list_apply_to_buffer)(out, filters, in, in_len);
}
void git_filter_list_free(git_filter_list* filters) { return LIBRARY(git_filter_list_free)(filters); }
// Success with a null list means there is nothing to apply, so callers have to check the list as
// well as the code.
int git_filter_list_load(git_filter_list** filters, git_repository* repo, git_blob* blob, const char* path,
                         git_filter_mode_t mode, uint32_t flags) {
  return LIBRARY(git_filter_list_load)(filters, repo, blob, path, mode, flags);
}
// If the local branch has three commits of its own and the upstream has one, ahead is 3 and behind
// is 1.
int git_graph_ahead_behind(size_t* ahead, size_t* behind, git_repository* repo, const git_oid* local,
                           const git_oid* upstream) {
  return LIBRARY(git_graph_ahead_behind)(ahead, behind, repo, local, upstream);
}
int git_index_caps(const git_index* index) { return LIBRARY(git_index_caps)(index); }
const git_oid* git_index_checksum(git_index* index) { return LIBRARY(git_index_checksum)(index); }
size_t git_index_entrycount(const git_index* index) { return LIBRARY(git_index_entrycount)(index); }
void git_index_free(git_index* index) { return LIBRARY(git_index_free)(index); }
int git_index_new(git_index** out) { return LIBRARY(git_index_new)(out); }
// The entry belongs to the index, so a change to the index or a new read can leave the pointer
// dangling. An index past the end gives null.
const git_index_entry* git_index_get_byindex(git_index* index, size_t n) {
  return LIBRARY(git_index_get_byindex)(index, n);
}
// Stage 0 is an ordinary entry; 1, 2 and 3 are the ancestor, our side and their side of a
// conflict.
const git_index_entry* git_index_get_bypath(git_index* index, const char* path, int stage) {
  return LIBRARY(git_index_get_bypath)(index, path, stage);
}
int git_index_has_conflicts(const git_index* index) { return LIBRARY(git_index_has_conflicts)(index); }
int git_index_open(git_index** out, const char* index_path) { return LIBRARY(git_index_open)(out, index_path); }
const char* git_index_path(const git_index* index) { return LIBRARY(git_index_path)(index); }
// With `force` 0 the file is read again only if it has changed; otherwise changes held in memory
// are dropped and it is read regardless.
int git_index_read(git_index* index, int force) { return LIBRARY(git_index_read)(index, force); }
int git_libgit2_features(void) { return LIBRARY(git_libgit2_features)(); }
int git_libgit2_init(void) { return LIBRARY(git_libgit2_init)(); }
void git_object_free(git_object* object) { return LIBRARY(git_object_free)(object); }
const git_oid* git_object_id(const git_object* obj) { return LIBRARY(git_object_id)(obj); }
// Returns 1 for equal ids, unlike memcmp and strcmp, which return 0.
int git_oid_equal(const git_oid* a, const git_oid* b) { return LIBRARY(git_oid_equal)(a, b); }
int git_oid_fmt(char* out, const git_oid* id) { return LIBRARY(git_oid_fmt)(out, id); }
int git_oid_fromstr(git_oid* out, const char* str) { return LIBRARY(git_oid_fromstr)(out, str); }
// Accepts fewer digits than a full id and fills the rest with zeros, so a short id parsed this way
// is a prefix, not an object's id.
int git_oid_fromstrn(git_oid* out, const char* str, size_t length) {
  return LIBRARY(git_oid_fromstrn)(out, str, length);
}
int git_oid_is_zero(const git_oid* id) { return LIBRARY(git_oid_is_zero)(id); }
void git_patch_free(git_patch* patch) { return LIBRARY(git_patch_free)(patch); }
// The patch refers to both buffers without copying them, so they must outlive it.
int git_patch_from_buffers(git_patch** out, const void* old_buffer, size_t old_len, const char* old_as_path,
                           const void* new_buffer, size_t new_len, const char* new_as_path,
                           const git_diff_options* opts) {
  return LIBRARY(git_patch_from_buffers)(out, old_buffer, old_len, old_as_path, new_buffer, new_len, new_as_path, opts);
}
int git_patch_get_hunk(const git_diff_hunk** out, size_t* lines_in_hunk, git_patch* patch, size_t hunk_idx) {
  return LIBRARY(git_patch_get_hunk)(out, lines_in_hunk, patch, hunk_idx);
}
// Lines count from 0 within their hunk, not within the patch. The line's text is not
// zero-terminated; use its length.
int git_patch_get_line_in_hunk(const git_diff_line** out, git_patch* patch, size_t hunk_idx, size_t line_of_hunk) {
  return LIBRARY(git_patch_get_line_in_hunk)(out, patch, hunk_idx, line_of_hunk);
}
int git_patch_line_stats(size_t* total_context, size_t* total_additions, size_t* total_deletions,
                         const git_patch* patch) {
  return LIBRARY(git_patch_line_stats)(total_context, total_additions, total_deletions, patch);
}
size_t git_patch_num_hunks(const git_patch* patch) { return LIBRARY(git_patch_num_hunks)(patch); }
void git_reference_free(git_reference* ref) { return LIBRARY(git_reference_free)(ref); }
int git_reference_lookup(git_reference** out, git_repository* repo, const char* name) {
  return LIBRARY(git_reference_lookup)(out, repo, name);
}
int git_reference_peel(git_object** out, const git_reference* ref, git_object_t type) {
  return LIBRARY(git_reference_peel)(out, ref, type);
}
// Null for a reference that holds an id directly, such as a detached HEAD.
const char* git_reference_symbolic_target(const git_reference* ref) {
  return LIBRARY(git_reference_symbolic_target)(ref);
}
const char* git_repository_commondir(const git_repository* repo) { return LIBRARY(git_repository_commondir)(repo); }
int git_repository_config_snapshot(git_config** out, git_repository* repo) {
  return LIBRARY(git_repository_config_snapshot)(out, repo);
}
void git_repository_free(git_repository* repo) { return LIBRARY(git_repository_free)(repo); }
int git_repository_head(git_reference** out, git_repository* repo) { return LIBRARY(git_repository_head)(out, repo); }
// Hands out a reference of the caller's own to the index the repository shares, so it has to be
// freed, and a change made through it is seen by other holders.
int git_repository_index(git_index** out, git_repository* repo) { return LIBRARY(git_repository_index)(out, repo); }
// Opens exactly the given path, whereas git_repository_open_ext with flags 0 also searches the
// parent folders.
int git_repository_open(git_repository** out, const char* path) { return LIBRARY(git_repository_open)(out, path); }
int git_repository_open_ext(git_repository** out, const char* path, unsigned int flags, const char* ceiling_dirs) {
  return LIBRARY(git_repository_open_ext)(out, path, flags, ceiling_dirs);
}
const char* git_repository_path(const git_repository* repo) { return LIBRARY(git_repository_path)(repo); }
int git_repository_set_index(git_repository* repo, git_index* index) {
  return LIBRARY(git_repository_set_index)(repo, index);
}
int git_repository_set_workdir(git_repository* repo, const char* workdir, int update_gitlink) {
  return LIBRARY(git_repository_set_workdir)(repo, workdir, update_gitlink);
}
const char* git_repository_workdir(const git_repository* repo) { return LIBRARY(git_repository_workdir)(repo); }
int git_revparse_single(git_object** out, git_repository* repo, const char* spec) {
  return LIBRARY(git_revparse_single)(out, repo, spec);
}
void git_revwalk_free(git_revwalk* walk) { return LIBRARY(git_revwalk_free)(walk); }
int git_revwalk_new(git_revwalk** out, git_repository* repo) { return LIBRARY(git_revwalk_new)(out, repo); }
// The end of the walk is the code GIT_ITEROVER, which a loop must tell apart from a real failure.
int git_revwalk_next(git_oid* out, git_revwalk* walk) { return LIBRARY(git_revwalk_next)(out, walk); }
int git_revwalk_push_head(git_revwalk* walk) { return LIBRARY(git_revwalk_push_head)(walk); }
// Set the order before the first git_revwalk_next, since changing it resets a walk under way.
int git_revwalk_sorting(git_revwalk* walk, unsigned int sort_mode) {
  return LIBRARY(git_revwalk_sorting)(walk, sort_mode);
}
// The entry belongs to the tree and must not be freed, and the same holds for
// git_tree_entry_byname. One from git_tree_entry_bypath is a copy that the caller frees.
const git_tree_entry* git_tree_entry_byindex(const git_tree* tree, size_t idx) {
  return LIBRARY(git_tree_entry_byindex)(tree, idx);
}
const git_tree_entry* git_tree_entry_byname(const git_tree* tree, const char* filename) {
  return LIBRARY(git_tree_entry_byname)(tree, filename);
}
int git_tree_entry_bypath(git_tree_entry** out, const git_tree* root, const char* path) {
  return LIBRARY(git_tree_entry_bypath)(out, root, path);
}
void git_tree_entry_free(git_tree_entry* entry) { return LIBRARY(git_tree_entry_free)(entry); }
const git_oid* git_tree_entry_id(const git_tree_entry* entry) { return LIBRARY(git_tree_entry_id)(entry); }
const char* git_tree_entry_name(const git_tree_entry* entry) { return LIBRARY(git_tree_entry_name)(entry); }
// Read from the entry's mode without loading the object. A submodule gives GIT_OBJECT_COMMIT,
// although that commit is usually not in this repository.
git_object_t git_tree_entry_type(const git_tree_entry* entry) { return LIBRARY(git_tree_entry_type)(entry); }
size_t git_tree_entrycount(const git_tree* tree) { return LIBRARY(git_tree_entrycount)(tree); }
void git_tree_free(git_tree* tree) { return LIBRARY(git_tree_free)(tree); }
int git_tree_lookup(git_tree** out, git_repository* repo, const git_oid* id) {
  return LIBRARY(git_tree_lookup)(out, repo, id);
}

}  // extern "C"

#undef LIBRARY
