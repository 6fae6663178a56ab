# A loopback HTTP server for the download tests, bounded in requests and in
# time: it answers at most REQUESTS requests and exits after SECONDS.
#   Rscript http-server.R PORT_FILE BODY_FILE MODE REQUESTS SECONDS
# It writes its port to PORT_FILE once it listens, and appends a line to
# PORT_FILE.log for each request it reads. MODE:
#   whole    serves BODY_FILE
#   cut      promises all of BODY_FILE (Content-Length) and sends half
#   stall    sends half of BODY_FILE, then nothing until its time is up
#   grow     sends BODY_FILE, then lines of rules until its time is up
#   missing  answers 404
args <- commandArgs(TRUE)
port_file <- args[1]
body <- readBin(args[2], "raw", file.size(args[2]))
mode <- args[3]
requests <- as.integer(args[4])
deadline <- Sys.time() + as.numeric(args[5])
left <- function() max(0.1, as.numeric(difftime(deadline, Sys.time(), units = "secs")))

server <- NULL
for (i in 1:100) {
  port <- sample(20000:60000, 1)
  server <- tryCatch(serverSocket(port), error = function(e) NULL)
  if (!is.null(server)) break
}
writeLines(as.character(port), paste0(port_file, ".tmp"))
invisible(file.rename(paste0(port_file, ".tmp"), port_file))

header <- function(status, length = NA) {
  charToRaw(paste0("HTTP/1.1 ", status, "\r\nContent-Type: text/plain\r\n",
                   if (!is.na(length)) paste0("Content-Length: ", length, "\r\n"),
                   "Connection: close\r\n\r\n"))
}
half <- body[seq_len(length(body) %/% 2)]
more <- charToRaw(paste0(sprintf("r%d.example\n", seq_len(1e5)), collapse = ""))
for (r in seq_len(requests)) {
  if (Sys.time() >= deadline) break
  con <- tryCatch(socketAccept(server, blocking = TRUE, open = "r+b", timeout = left()),
                  error = function(e) NULL)
  if (is.null(con)) break
  request <- readLines(con, n = 1)
  repeat {
    line <- readLines(con, n = 1)
    if (!length(line) || !nzchar(sub("\r$", "", line))) break
  }
  cat(request, "\n", sep = "", file = paste0(port_file, ".log"), append = TRUE)
  try(switch(mode,
    whole = writeBin(c(header("200 OK", length(body)), body), con),
    cut = writeBin(c(header("200 OK", length(body)), half), con),
    stall = {
      writeBin(c(header("200 OK", length(body)), half), con)
      flush(con)
      Sys.sleep(left())
    },
    grow = {
      writeBin(c(header("200 OK"), body), con)
      while (Sys.time() < deadline) writeBin(more, con)
    },
    missing = writeBin(header("404 Not Found", 0L), con)
  ), silent = TRUE)
  close(con)
}
close(server)
