// The viewer's map page: the seven functions the viewer calls, drawn with Leaflet.
// The viewer only ever calls into the page; the page never calls back and reads nothing of it.
(function () {
  'use strict';

  var map = null;
  var wholeLayer = null; // start markers of all recordings
  var routeLayer = null; // the current recording's route and its markers
  var routeLine = null;
  var routePoints = []; // the route line's points, handed to the line once per script run
  var routeLinePending = false;
  var routeMarkers = [];
  var contentMarkers = [];
  var homeMarker = null;
  var currentMarker = null;
  var currentIndex = -1;
  var zoomToRoute = false; // the first centring of a new route sets the zoom from the route's bounds
  // The closest zoom a route is shown at (a route of one point, or of points all in one place).
  var routeMaxZoom = 17;
  // Pixels kept free around the route when the zoom is chosen.
  var routeMargin = 24;

  function LatLng(latitude, longitude) {
    this.lat = Number(latitude);
    this.lng = Number(longitude);
  }
  function valid(p) {
    return p && isFinite(p.lat) && isFinite(p.lng) && Math.abs(p.lat) <= 90 && Math.abs(p.lng) <= 180;
  }
  // Texts from the recorder become text nodes, never markup.
  function label(info) {
    var span = document.createElement('span');
    span.textContent = info && info.length ? Array.prototype.join.call(info, ' ') : '';
    return span;
  }

  // The zoom buttons show only while the pointer is over the map: a picture of the page (the
  // printed report's) then shows the map without them.
  function hideControlsUntilHover() {
    var style = document.createElement('style');
    style.textContent = '.leaflet-control-zoom { visibility: hidden; }\n'
      + '.leaflet-container:hover .leaflet-control-zoom { visibility: visible; }';
    document.head.appendChild(style);
  }

  // The closest zoom at which the whole route stays in view wherever on it the map is centred:
  // the view has to hold the route's bounds twice over, plus the margin.
  function routeZoom() {
    if (!routePoints.length) return map.getZoom();
    var bounds = L.latLngBounds(routePoints);
    var size = map.getSize();
    var room = L.point(Math.max(1, size.x - 2 * routeMargin), Math.max(1, size.y - 2 * routeMargin));
    var zoom = routeMaxZoom;
    while (zoom > map.getMinZoom()) {
      var sw = map.project(bounds.getSouthWest(), zoom);
      var ne = map.project(bounds.getNorthEast(), zoom);
      if (2 * Math.abs(ne.x - sw.x) <= room.x && 2 * Math.abs(ne.y - sw.y) <= room.y) break;
      zoom -= 1;
    }
    return zoom;
  }

  function start() {
    hideControlsUntilHover();
    map = L.map('map', { zoomControl: true, attributionControl: false, preferCanvas: true, zoomAnimation: false,
                         fadeAnimation: false, markerZoomAnimation: false })
      .setView([36.5, 127.8], 7);
    if (window.QUORVEL_TILE_URL)
      L.tileLayer(window.QUORVEL_TILE_URL, { maxZoom: 19 }).addTo(map);
    L.control.scale({ imperial: false }).addTo(map);
    wholeLayer = L.featureGroup().addTo(map);
    routeLayer = L.featureGroup().addTo(map);
    // A marker gets its tooltip when the pointer first reaches it: thousands of route markers
    // then cost no tooltip each.
    var hover = function (e) {
      var m = e.layer;
      if (m && m.quorvelInfo && !m.getTooltip()) {
        m.bindTooltip(label(m.quorvelInfo));
        m.openTooltip();
      }
    };
    wholeLayer.on('mouseover', hover);
    routeLayer.on('mouseover', hover);
    homeMarker = L.circleMarker(map.getCenter(), { radius: 6, color: '#556', weight: 2, fillOpacity: 0.3 })
      .addTo(map);
  }

  window.NLatLng = LatLng;
  window.GLatLng = LatLng;

  window.initWholeRoute = function () {
    wholeLayer.clearLayers();
    contentMarkers = [];
  };
  window.createContentMarker = function (pos, index, info) {
    if (!valid(pos)) return;
    var m = L.circleMarker([pos.lat, pos.lng], { radius: 7, color: '#b4232a', weight: 2, fillColor: '#e03e45',
                                                 fillOpacity: 0.8 });
    m.quorvelInfo = info;
    m.addTo(wholeLayer);
    contentMarkers[Number(index)] = m;
  };
  window.initSingleRoute = function () {
    routeLayer.clearLayers();
    routeMarkers = [];
    routePoints = [];
    routeLine = L.polyline([], { color: '#1e6bd6', weight: 3, opacity: 0.8 }).addTo(routeLayer);
    currentMarker = null;
    currentIndex = -1;
    zoomToRoute = true;
  };
  window.clearHomeMarker = function () {
    if (homeMarker) {
      map.removeLayer(homeMarker);
      homeMarker = null;
    }
  };
  window.createMarker = function (pos, index, info) {
    if (!valid(pos)) return;
    var m = L.circleMarker([pos.lat, pos.lng], { radius: 3, color: '#1e6bd6', weight: 1, fillOpacity: 0.6 });
    m.quorvelInfo = info;
    m.addTo(routeLayer);
    routeMarkers[Number(index)] = m;
    // Growing the line point by point would project the whole line again for every fix; the
    // points go to the line together once the viewer's current run of calls is done.
    routePoints.push([pos.lat, pos.lng]);
    if (!routeLinePending) {
      routeLinePending = true;
      Promise.resolve().then(function () {
        routeLinePending = false;
        if (routeLine) routeLine.setLatLngs(routePoints);
      });
    }
  };
  window.setMapPosition = function (pos) {
    if (!valid(pos)) return;
    map.setView([pos.lat, pos.lng], zoomToRoute ? routeZoom() : map.getZoom(), { animate: false });
    zoomToRoute = false;
  };
  window.setCurrentPosition = function (index) {
    var m = routeMarkers[Number(index)];
    if (!m) return;
    currentIndex = Number(index);
    if (!currentMarker) {
      currentMarker = L.circleMarker(m.getLatLng(), { radius: 8, color: '#1c2533', weight: 3, fillColor: '#ffd400',
                                                      fillOpacity: 1 }).addTo(routeLayer);
    } else {
      currentMarker.setLatLng(m.getLatLng());
    }
    currentMarker.bringToFront();
  };

  // What the page shows, for anyone who inspects it (the viewer itself never asks).
  window.quorvelMapState = function () {
    var c = map.getCenter();
    var view = map.getBounds();
    var route = routePoints.length ? L.latLngBounds(routePoints) : null;
    var zoomControl = document.querySelector('.leaflet-control-zoom');
    return { contentMarkers: contentMarkers.filter(Boolean).length, routeMarkers: routeMarkers.filter(Boolean).length,
             routePoints: routeLine ? routeLine.getLatLngs().length : 0, current: currentIndex,
             home: homeMarker !== null, center: [c.lat, c.lng], zoom: map.getZoom(),
             view: [view.getSouth(), view.getWest(), view.getNorth(), view.getEast()],
             route: route ? [route.getSouth(), route.getWest(), route.getNorth(), route.getEast()] : null,
             zoomButtonsShown: !!zoomControl && getComputedStyle(zoomControl).visibility !== 'hidden' };
  };

  start();
})();
