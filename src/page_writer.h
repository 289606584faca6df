// The page: its fixed texts, the one open stream, and the writes that fill it.
#ifndef PICINDEX_PAGE_WRITER_H_
#define PICINDEX_PAGE_WRITER_H_

#include <cstddef>
#include <cstdio>

/// The page's file name, in the working directory.
extern const char page_file_name[];
/// The bytes every page starts with.
extern const char page_head[];
/// One image tag; its %s receives the picture's link (see encode_link).
extern const char image_tag_format[];

/// The open page: the stream that open_page() gave the driver, null until
/// then and once close_page() has closed it.
extern std::FILE* page_stream;

/// Creates page_file_name in the working directory, or empties it, and
/// returns it as a stream with a 4096-byte output buffer, for the caller to
/// make page_stream. A write to it that a file size limit or a pipe without
/// a reader stops fails as a write (the signals that would end the program
/// are ignored from here on). Null when the file cannot be opened for
/// writing, or those signals cannot be ignored, or the buffer not set.
std::FILE* open_page();

/// Writes page_head to page_stream. Returns 0, or 1 when no page is open or the
/// stream reports the write as failed.
int write_page_head();

/// Writes one image tag for the file `name` to page_stream. Returns 0, or 1 when
/// no page is open (nothing is written) or the stream reports the write as failed.
int write_image_tag(const char* name);

/// Writes out what page_stream still buffers and closes it; page_stream becomes
/// null. Returns 0 only when the whole page reached the file: 1 when this or
/// any earlier write to the stream failed, or no page is open.
int close_page();

/// Writes to `link` the form of `name`, of `length` bytes, that a browser
/// resolves back to exactly that file name, NUL-terminated, and returns its
/// length. The bytes that a browser or a web server would read otherwise
/// (`"` `#` `%` `:` `?` `\` `|`, bytes below 0x20, DEL, a leading space, an
/// `&` that starts a character reference such as `&amp;`, and every byte
/// outside ASCII) become `%XX`; every other byte is kept, so a `%` in a link
/// always begins an escape. `link` must hold 3 * `length` + 1 bytes.
std::size_t encode_link(const char* name, std::size_t length, char* link);

#endif  // PICINDEX_PAGE_WRITER_H_
