#pragma once

class QWebEngineDownloadRequest;
class QWebEnginePage;

// The page that made a download request, or null when it has gone. The
// engine offers a download when the server answers, which may be long after
// the page that asked for it was freed, or discarded (its web contents
// replaced), or after the request's page went in any other way: the request
// then has no page, and QWebEngineDownloadRequest::page() itself would
// follow a null pointer (Qt 6.4). This asks the request's private part
// first.
QWebEnginePage* DownloadRequestPage(QWebEngineDownloadRequest* request);
